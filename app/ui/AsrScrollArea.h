#pragma once

#include <QScrollArea>
#include <QStringList>

// The dark strip of transcription-language labels in the caption window's toolbar: a
// transparent, frameless scroll area without scroll bars. A left press on it emits clicked
// and goes no further. When a resize finds the labels wider than the viewport, the next show
// fades them out to the right (GradientEffect on the viewport); the next show after a resize
// that finds them fitting removes the fade. GUI thread only.
class AsrScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit AsrScrollArea(QWidget *parent = nullptr);

    // Replaces the labels with one per name; an empty list changes nothing.
    void addLabel(const QStringList &names);
    // The names shown, in order.
    QStringList names() const;
    // -1 before the first real resize, then 1 when the labels are wider than the viewport, else 0.
    int overflowState() const { return m_overflow; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // In place of the scroll area's own handling, so the labels keep the size addLabel gave them.
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_overflow = -1;
};
