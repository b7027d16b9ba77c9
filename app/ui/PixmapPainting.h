#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QLabel;
class QPainter;

// Draws a label's pixmap smoothly at the painter's device pixel ratio: scaled to size
// with the given aspect mode and drawn at the scaled size, centred in the label.
void paintLabelPixmap(QPainter &painter, const QLabel &label, const QPixmap &pixmap, const QSize &size,
                      Qt::AspectRatioMode mode);

// A resource picture for a label that shows it as it is: the files are drawn at twice their
// design size, so the picture is scaled smoothly to size (aspect kept) at the application's
// pixel ratio, and a label of that size shows it whole. Null when the file is missing.
QPixmap scaledPicture(const QString &path, const QSize &size);
