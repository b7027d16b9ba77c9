#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The caption window's placement and the reading of its stored look. Pure.
namespace SuspendLayout {

constexpr int DefaultFontSize = 18;
constexpr int DefaultOpacity = 50;

// Centred horizontally in the available area, its bottom (toolbar included) 5 px above the
// area's bottom; the area's origin counts (panels on the top or left, screens not at 0, 0).
QPoint place(const QRect &available, const QSize &window, int toolbarHeight);
// The stored font size as a number; 18 for no number or a size of 0 or less.
int fontSize(const QString &stored);
// The stored opacity in percent; 50 for no number or a value outside 0 to 100.
int opacity(const QString &stored);

} // namespace SuspendLayout
