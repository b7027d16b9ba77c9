/*
 * Relays each wheel event before scrolling; receivers must not keep the event pointer.
 */
#include "ui/WheelListWidget.h"

#include <QWheelEvent>

WheelListWidget::WheelListWidget(QWidget *parent) : QListWidget(parent) {}

void WheelListWidget::wheelEvent(QWheelEvent *event)
{
    emit sg_wheelEvent(event);
    QListWidget::wheelEvent(event);
}
