// The live recording controls: the start countdown, the share dialog, the call-recording
// notice and the pop-up action menus.

#include "../IconKit.h"

#include <QPainterPath>

using namespace iconkit;

namespace {

// Two overlapping rounded sheets, the front one outlined.
void liveRecordingDrawCopy(QPainter &p, const QRectF &a, const QColor &colour)
{
    // Neither sheet is filled, so both outlines stay visible where they overlap, and a brush left
    // over from earlier drawing has no effect. The offsets are absolute and suit a 16 unit box; a
    // larger box would leave the glyph in its upper left part.
    p.setBrush(Qt::NoBrush);
    p.setPen(stroke(colour, 1.3));
    p.drawRoundedRect(QRectF(a.left() + 5.5, a.top() + 2.5, 8, 9), 1.5, 1.5);
    p.drawRoundedRect(QRectF(a.left() + 2.5, a.top() + 5.5, 8, 8.5), 1.5, 1.5);
}

// A bookmark ribbon.
void liveRecordingDrawMark(QPainter &p, const QRectF &a, const QColor &colour)
{
    // On a 16 unit box the ribbon spans x 4 to 12 and y 2.5 to 14. The notch at (8, 11) sits 3
    // units above the two tails.
    QPainterPath ribbon;
    ribbon.moveTo(a.left() + 4, a.top() + 2.5);
    ribbon.lineTo(a.right() - 4, a.top() + 2.5);
    ribbon.lineTo(a.right() - 4, a.bottom() - 2);
    ribbon.lineTo(a.center().x(), a.bottom() - 5);
    ribbon.lineTo(a.left() + 4, a.bottom() - 2);
    // Closing the path is what draws the left side; with no brush set, that edge would simply be
    // missing.
    ribbon.closeSubpath();
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ribbon);
}

// Nothing else in this file refers to the table, so its effect rests on being constructed. Each
// entry joins a file name and a pixel size to a function that paints into the box it is handed.
const AssetTable liveRecordingIcons([] {
    return std::vector<Asset>{
        icon("deviceView/record_start.png", 136, 136,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(Qt::NoPen);
                 // An alpha of 40 out of 255 makes this a faint halo. The discs go from the
                 // largest to the smallest, because each later one covers the middle of the one
                 // before: 128 wide on the 136 box, then 72, then 26.
                 p.setBrush(QColor(0x08, 0x6D, 0xE6, 40));
                 p.drawEllipse(a.adjusted(4, 4, -4, -4));
                 p.setBrush(kBlue);
                 p.drawEllipse(centredSquare(a, 72));
                 p.setBrush(kWhite);
                 p.drawEllipse(centredSquare(a, 26));
             }),
        icon("deviceView/split_Line.png", 352, 2,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(QColor(0xE2, 0xE2, 0xE2));
                 p.drawRect(a);
             }),
        icon("ic_device_mute.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 // The grid below fills the cells whose i + j is even, five of nine, as a
                 // checkerboard. Cells are 2 wide at a pitch of 3 starting at 4, so they cover 4
                 // to 12 and sit centred in 16.
                 p.setPen(stroke(kPale, 1.2));
                 p.setBrush(Qt::NoBrush);
                 p.drawRoundedRect(a.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
                 for (int i = 0; i < 3; ++i)
                     for (int j = 0; j < 3; ++j)
                         if ((i + j) % 2 == 0)
                             p.fillRect(QRectF(a.left() + 4 + 3 * i, a.top() + 4 + 3 * j, 2, 2), kPale);
             }),
        icon("ic_ai_copy.png", 16, 16, [](QPainter &p, const QRectF &a) { liveRecordingDrawCopy(p, a, kInk); }),
        icon("ic_copy.png", 16, 16, [](QPainter &p, const QRectF &a) { liveRecordingDrawCopy(p, a, QColor(0xEE, 0xEE, 0xEE)); }),
        icon("ic_mark_nor.png", 16, 16, [](QPainter &p, const QRectF &a) { liveRecordingDrawMark(p, a, QColor(0xEE, 0xEE, 0xEE)); }),
        icon("ic_mark_dis.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 liveRecordingDrawMark(p, a, QColor(0xEE, 0xEE, 0xEE));
                 // The ribbon helper leaves its own grey pen on the painter, so the red one has to
                 // be set after it. Drawing the slash last also keeps it on top.
                 p.setPen(stroke(kRed, 1.3));
                 p.drawLine(QPointF(a.left() + 2.5, a.top() + 2.5), QPointF(a.right() - 2.5, a.bottom() - 2.5));
             }),
        icon("ic_delete_w.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kRed, 1.3));
                 p.setBrush(Qt::NoBrush);
                 p.drawLine(QPointF(a.left() + 2.5, a.top() + 4), QPointF(a.right() - 2.5, a.top() + 4));
                 p.drawLine(QPointF(a.left() + 6, a.top() + 2), QPointF(a.right() - 6, a.top() + 2));
                 // The can starts at the same y as the lid line, 4 below the top, so its upper
                 // edge merges with the lid. On a 16 unit box it ends at y 14.
                 p.drawRoundedRect(QRectF(a.left() + 4, a.top() + 4, a.width() - 8, a.height() - 6), 1.5, 1.5);
             }),
        icon("menue_two_right.png", 16, 16, [](QPainter &p, const QRectF &a) {
                 // The two translations make the turn happen about the middle of the box instead
                 // of the painter's origin. A quarter turn counterclockwise takes a downward
                 // chevron to one that points right; restore then drops the transform.
                 p.save();
                 p.translate(a.center());
                 p.rotate(-90);
                 p.translate(-a.center());
                 drawChevron(p, a, kMuted, true);
                 p.restore();
             }),
        icon("play_tip_warn.png", 68, 68,
             [](QPainter &p, const QRectF &a) {
                 QPainterPath triangle;
                 triangle.moveTo(a.center().x(), a.top() + 6);
                 triangle.lineTo(a.right() - 4, a.bottom() - 8);
                 triangle.lineTo(a.left() + 4, a.bottom() - 8);
                 triangle.closeSubpath();
                 p.setPen(Qt::NoPen);
                 p.setBrush(QColor(0xF6, 0x9A, 0x1C));
                 p.drawPath(triangle);
                 p.setPen(stroke(kWhite, 5));
                 // The bar and the dot share one pen, so the dot is as wide as the bar. Both must
                 // follow the filled triangle or it would cover them.
                 p.drawLine(QPointF(a.center().x(), a.top() + 26), QPointF(a.center().x(), a.top() + 44));
                 p.drawPoint(QPointF(a.center().x(), a.top() + 52));
             }),
    };
});

} // namespace
