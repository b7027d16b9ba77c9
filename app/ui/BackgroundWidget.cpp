/*
 * Paints a panel from its style sheet and clips it to rounded corners.
 */
#include "ui/BackgroundWidget.h"

#include "ui/ClickWidget.h"

#include <QBitmap>
#include <QPainter>

void setRoundedMask(QWidget *widget, qreal radius)
{
    // In a mask, black pixels stay visible and white ones are cut away.
    QBitmap mask(widget->size());
    mask.fill(Qt::white);
    {
        // The inner scope ends the painter before the bitmap is used as the mask.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(mask.rect(), radius, radius, Qt::AbsoluteSize);
    }
    widget->setMask(mask);
}

BackgroundWidget::BackgroundWidget(QWidget *parent, int radius) : QWidget(parent), m_radius(radius)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

void BackgroundWidget::paintEvent(QPaintEvent *)
{
    paintStyledBackground(this);
    // Built from the current size, so the mask follows a resize at the next paint.
    setRoundedMask(this, m_radius);
}
