/*
 * Moves a window along with the pointer while it is dragged.
 */
#include "ui/BaseDragWidget.h"

#include <QMouseEvent>

BaseDragWidget::BaseDragWidget(QWidget *parent) : QWidget(parent) {}

void BaseDragWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Pressing at (500, 300) on a window at (450, 280) stores (50, 20); a move to (510, 310) then
    // places it at (460, 290).
    m_dragOffset = event->globalPos() - geometry().topLeft();
}

void BaseDragWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    move(event->globalPos() - m_dragOffset);
}

void BaseDragWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    m_dragOffset = QPoint(0, 0);
}
