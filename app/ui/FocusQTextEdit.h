#pragma once

#include <QTextEdit>

// A text edit that reports focus changes and turns Return or Enter (with any modifier)
// into sg_enter instead of a line break.
class FocusQTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit FocusQTextEdit(QWidget *parent = nullptr);

signals:
    void onFocusChanged(bool focus);
    void sg_enter();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
