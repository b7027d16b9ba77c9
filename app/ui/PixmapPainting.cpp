#include "ui/PixmapPainting.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

void paintLabelPixmap(QPainter &painter, const QLabel &label, const QPixmap &pixmap, const QSize &size,
                      Qt::AspectRatioMode mode)
{
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QPixmap scaled = pixmap.scaled(size * ratio, mode, Qt::SmoothTransformation);
    // Drawn at the size the mode gave it, centred: a kept aspect ratio is not stretched back
    // to the box, and an expanded picture is cut at the label's edges.
    const QSizeF drawn = QSizeF(scaled.size()) / ratio;
    const QRectF target((label.width() - drawn.width()) / 2, (label.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter.drawPixmap(target, scaled, QRectF(scaled.rect()));
}

QPixmap scaledPicture(const QString &path, const QSize &size)
{
    const QPixmap file(path);
    if (file.isNull())
        return file;
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap scaled = file.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}
