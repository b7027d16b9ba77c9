#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

class QWidget;

// Offscreen pictures of widgets for tests: grabbed, saved as PNG under the build tree
// (test-grabs/<test program>/<test function>[-<data row>][-<name>].png) for people to look
// at, and checked at known points, never against golden images.
namespace WidgetGrab {

// The widget's picture; saved when name is given. Points are in logical pixels. The layout
// check runs on the widget as grabbed and fails the running test when something does not fit.
QImage grab(QWidget *widget, const QString &name = QString());
// Saves an image as above and returns its path; empty when writing failed.
QString save(const QImage &image, const QString &name = QString());

// The colour at a logical point of a grab, whatever its device pixel ratio.
QColor pixel(const QImage &image, const QPoint &logical);
// The largest difference of one channel (alpha included) between two colours.
int distance(const QColor &a, const QColor &b);
// Whether the colour at a logical point is within tolerance of the expected one.
bool near(const QImage &image, const QPoint &logical, const QColor &expected, int tolerance = 24);
// Whether a grab has at least two different colours (something was drawn).
bool hasContent(const QImage &image);

} // namespace WidgetGrab
