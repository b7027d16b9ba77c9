#pragma once

#include <QMenu>

class ClickWidget;
class HLabel;
class QLabel;

// The dark bar over selected transcript text: "Mark" or "Cancel mark" (canMark), hidden
// with its separator when showMark is false, and "Copy", also reached by Ctrl+C while the
// bar is open. It reports clicks and closes nothing; its owner runs it with exec and it
// is deleted when it closes. GUI thread only.
class MarkMenu : public QMenu
{
    Q_OBJECT
public:
    MarkMenu(bool canMark, bool showMark, QWidget *parent = nullptr);

signals:
    void sg_markClick();
    void sg_noMarkClick();
    void sg_copyClick();

private:
    HLabel *m_markIcon = nullptr;   // child
    QLabel *m_markText = nullptr;   // child
    ClickWidget *m_mark = nullptr;  // child
    QLabel *m_separator = nullptr;  // child
    QWidget *m_container = nullptr; // child
};
