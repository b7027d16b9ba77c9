#pragma once

#include <QLineEdit>

// A line edit that reports focus changes and shows no context menu of its own (the
// request goes on to the parent).
class FocusQLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit FocusQLineEdit(QWidget *parent = nullptr);

signals:
    void onFocusChanged(bool focus);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};
