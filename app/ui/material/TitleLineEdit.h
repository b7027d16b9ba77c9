#pragma once

#include <QLineEdit>
#include <QString>

// The record title at the top of the detail screen, edited in place: elided to the field
// with the full title as tool tip while it has no focus, the whole title while edited. A
// changed, non-empty title is reported with the record id. GUI thread only.
class TitleLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int MaxTitleLength = 40;

    explicit TitleLineEdit(QWidget *parent = nullptr);

    void setTitle(QString title, QString id);
    // Shows a new title of the record on display; another record's title is ignored.
    void onUpdateTitle(QString title, QString id);
    // Leaves editing without reporting anything.
    void cancelEdit();

    QString title() const { return m_title; }
    QString recordId() const { return m_id; }

signals:
    void sg_editedFinished(QString info, QString id);

protected:
    void focusInEvent(QFocusEvent *event) override;
    // A title set before the field had its width is elided again for the width it gets.
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onEditingFinished();
    void onReturnPressed();

private:
    void connectEditingFinished();
    void showElided();

    QString m_title;
    QString m_id;
    QMetaObject::Connection m_editingConnection;
};
