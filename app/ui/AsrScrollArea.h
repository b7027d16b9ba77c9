#pragma once

#include <QScrollArea>
#include <QStringList>

// The dark strip of transcription-language labels in the caption window's toolbar: a
// transparent, frameless scroll area without scroll bars. A left press on it emits clicked
// and goes no further. GUI thread only.
class AsrScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit AsrScrollArea(QWidget *parent = nullptr);

    // Replaces the labels with one per name; an empty list changes nothing.
    void addLabel(const QStringList &names);
    // The names shown, in order.
    QStringList names() const;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
