/*
 * Hands paintLabelPixmap the label's full size, so a picture of another shape covers the area
 * instead of leaving bare margins.
 */
#include "ui/HLabel.h"

#include "ui/PixmapPainting.h"

#include <QPainter>

HLabel::HLabel(QWidget *parent) : QLabel(parent) {}

void HLabel::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    paintLabelPixmap(painter, *this, picture, size(), Qt::KeepAspectRatioByExpanding);
}
