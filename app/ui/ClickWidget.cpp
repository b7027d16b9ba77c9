/*
 * Gives a plain QWidget what a clickable, styled panel needs: signals and a cursor driven by its
 * events, and a background drawn through the style.
 */
#include "ui/ClickWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

// A QWidget subclass does not draw its style-sheet background by itself. Call this from the
// widget's own paintEvent, since the painter opens on the widget.
void paintStyledBackground(QWidget *widget)
{
    QStyleOption option;
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

ClickWidget::ClickWidget(QWidget *parent) : QWidget(parent) {}

void ClickWidget::enterEvent(QEvent *event)
{
    emit hover(true);
    setCursor(Qt::PointingHandCursor);
    QWidget::enterEvent(event);
}

void ClickWidget::leaveEvent(QEvent *event)
{
    emit hover(false);
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void ClickWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        emit clicked();
    }
    QWidget::mousePressEvent(event);
}

void ClickWidget::paintEvent(QPaintEvent *)
{
    paintStyledBackground(this);
}
