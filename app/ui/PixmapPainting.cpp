#include "ui/PixmapPainting.h"

#include <QLabel>
#include <QPainter>

void paintLabelPixmap(QPainter &painter, const QLabel &label, const QPixmap &pixmap, const QSize &size,
                      Qt::AspectRatioMode mode)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QPixmap scaled = pixmap.scaled(size * ratio, mode, Qt::SmoothTransformation);
    const QRect target((label.width() - size.width()) / 2, (label.height() - size.height()) / 2, size.width(),
                       size.height());
    painter.drawPixmap(target, scaled);
}
