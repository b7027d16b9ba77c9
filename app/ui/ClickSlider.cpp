/*
 * Maps the pointer's horizontal position to a value before QSlider handles the event, and sends
 * wheel and key events past QSlider while their flags are off.
 */
#include "ui/ClickSlider.h"

#include <QMouseEvent>

ClickSlider::ClickSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {}

// With a range of 0 to 100 and a width of 200, a press at x = 50 gives 0.25 and the value 25.
int ClickSlider::valueAt(double fraction) const
{
    return minimum() + static_cast<int>(fraction * (maximum() - minimum()));
}

void ClickSlider::mousePressEvent(QMouseEvent *event)
{
    if (width() > 0)
        setValue(valueAt(double(event->pos().x()) / width()));
    emit sg_pressed(true);
    QSlider::mousePressEvent(event);
}

void ClickSlider::mouseMoveEvent(QMouseEvent *event)
{
    // A drag goes on outside the widget, where x can be negative or beyond the width, so the
    // fraction is bounded.
    if (width() > 0)
        setValue(valueAt(qBound(0.0, double(event->pos().x()) / width(), 1.0)));
    QSlider::mouseMoveEvent(event);
}

void ClickSlider::mouseReleaseEvent(QMouseEvent *event)
{
    emit sg_pressed(false);
    QSlider::mouseReleaseEvent(event);
}

void ClickSlider::wheelEvent(QWheelEvent *event)
{
    if (wheelEnabled)
        QSlider::wheelEvent(event);
    else
        QWidget::wheelEvent(event);
}

void ClickSlider::keyPressEvent(QKeyEvent *event)
{
    if (keysEnabled)
        QSlider::keyPressEvent(event);
    else
        QWidget::keyPressEvent(event);
}

void ClickSlider::keyReleaseEvent(QKeyEvent *event)
{
    if (keysEnabled)
        QSlider::keyReleaseEvent(event);
    else
        QWidget::keyReleaseEvent(event);
}
