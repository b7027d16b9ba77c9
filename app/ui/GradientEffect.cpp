/*
 * Draws the source as a pixmap and lays the gradient over it, restoring the painter's state
 * afterwards.
 */
#include "ui/GradientEffect.h"

#include <QLinearGradient>
#include <QPainter>

GradientEffect::GradientEffect(QObject *parent) : QGraphicsEffect(parent) {}

void GradientEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    // The pixmap's size is in device pixels while the painter works in logical ones: 200 pixels at
    // ratio 2 fill an area 100 wide.
    const qreal ratio = pixmap.devicePixelRatioF();
    const QRectF area(0, 0, pixmap.width() / ratio, pixmap.height() / ratio);
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawPixmap(0, 0, pixmap);
    QLinearGradient fade(0, 0, area.width(), 0);
    fade.setColorAt(0.0, QColor(0, 0, 0, 0));
    fade.setColorAt(0.9, QColor(0, 0, 0, 221));
    fade.setColorAt(1.0, QColor(0, 0, 0, 255));
    painter->fillRect(area, fade);
    painter->restore();
}
