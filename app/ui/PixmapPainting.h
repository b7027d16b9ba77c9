#pragma once

#include <QPixmap>
#include <QSize>

class QLabel;
class QPainter;

// Draws a label's pixmap smoothly at the painter's device pixel ratio: scaled to size
// with the given aspect mode and drawn at the scaled size, centred in the label.
void paintLabelPixmap(QPainter &painter, const QLabel &label, const QPixmap &pixmap, const QSize &size,
                      Qt::AspectRatioMode mode);
