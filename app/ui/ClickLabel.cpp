/*
 * Handles presses itself instead of passing them to QLabel, and sets its cursor as the pointer
 * enters and leaves.
 */
#include "ui/ClickLabel.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(QWidget *parent) : QLabel(parent) {}

void ClickLabel::setClickable(bool clickable)
{
    m_clickable = clickable;
}

void ClickLabel::setCursorChange(bool change)
{
    m_cursorChange = change;
}

// The cursor is chosen on entering only, so a setClickable call under a resting pointer shows at
// the next entry.
bool ClickLabel::event(QEvent *event)
{
    if (m_cursorChange) {
        if (event->type() == QEvent::Enter)
            setCursor(m_clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        else if (event->type() == QEvent::Leave)
            setCursor(Qt::ArrowCursor);
    }
    return QLabel::event(event);
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        if (m_clickable)
            emit clicked();
    }
}
