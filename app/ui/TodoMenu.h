#pragma once

#include <QMenu>

// The one-entry "Delete" pop-up beside a to-do. It reports the click (sg_deleteClick) and
// closes itself when another window becomes active; its owner runs it with exec and it is
// deleted when it closes. GUI thread only.
class TodoMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TodoMenu(QWidget *parent = nullptr);

signals:
    void sg_deleteClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
