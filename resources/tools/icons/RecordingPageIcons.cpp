// The live recording page: its background, toolbar glyphs, translation arrow and quota art.

#include "../IconKit.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

using namespace iconkit;

namespace {

// A microphone scaled into a 20 px area.
void recordingPageDrawBigMicrophone(QPainter &p, const QRectF &a, bool crossed)
{
    // The shift of 2 px leaves an equal margin round a 16 px microphone in a 20 px area. The
    // restore undoes it, so later painting with the same painter is not displaced.
    p.save();
    p.translate(a.left() + 2, a.top() + 2);
    // One flag decides both the colour and the stroke through the glyph, so a red microphone is
    // always a crossed one here.
    drawMicrophone(p, QRectF(0, 0, 16, 16), crossed ? kRed : kInk, crossed);
    p.restore();
}

const AssetTable recordingPageIcons([] {
    return std::vector<Asset>{
        icon("ic_device_bg.png", 514, 362,
             [](QPainter &p, const QRectF &a) {
                 // The base shade runs diagonally from corner to corner and covers the whole area
                 // before the glow goes on top.
                 QLinearGradient base(a.topLeft(), a.bottomRight());
                 base.setColorAt(0, QColor(0xEE, 0xF2, 0xF8));
                 base.setColorAt(1, QColor(0xE4, 0xE7, 0xEC));
                 p.fillRect(a, base);
                 // For 514 by 362 the centre is at about (411, 54) and the radius is 257. The
                 // position comes from the size alone, so it counts from the origin and not from
                 // the area's own corner.
                 QRadialGradient glow(QPointF(a.width() * 0.8, a.height() * 0.15), a.width() * 0.5);
                 glow.setColorAt(0, QColor(0x08, 0x6D, 0xE6, 36));
                 // The end colour is the same blue with no opacity, so the glow fades without a
                 // change of hue, and beyond the radius the fill adds nothing.
                 glow.setColorAt(1, QColor(0x08, 0x6D, 0xE6, 0));
                 p.fillRect(a, glow);
             }),
        icon("transInsuff.png", 80, 80,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(QColor(0xDF, 0x3B, 0x3B, 30));
                 p.drawEllipse(a.adjusted(4, 4, -4, -4));
                 // The brush is cleared before the sheet's outline, otherwise the faint red of the
                 // disc would fill the sheet a second time.
                 p.setBrush(Qt::NoBrush);
                 p.setPen(stroke(kRed, 3));
                 p.drawRoundedRect(QRectF(a.left() + 24, a.top() + 20, 32, 40), 4, 4);
                 p.drawLine(QPointF(a.left() + 32, a.top() + 32), QPointF(a.left() + 48, a.top() + 32));
                 p.drawLine(QPointF(a.left() + 32, a.top() + 40), QPointF(a.left() + 42, a.top() + 40));
                 p.drawLine(QPointF(a.left() + 40, a.top() + 48), QPointF(a.left() + 40, a.top() + 49));
             }),
        icon("ic_marsTotrans.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kMuted, 1.3));
                 p.setBrush(Qt::NoBrush);
                 const qreal y = a.center().y();
                 p.drawLine(QPointF(a.left() + 2, y), QPointF(a.right() - 2, y));
                 // Both head strokes end where the shaft ends, so the three lines must move
                 // together.
                 p.drawLine(QPointF(a.right() - 6, y - 4), QPointF(a.right() - 2, y));
                 p.drawLine(QPointF(a.right() - 6, y + 4), QPointF(a.right() - 2, y));
             }),
        icon("ic_recording_desktop_n.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kInk, 1.3));
                 p.setBrush(Qt::NoBrush);
                 // In a 16 px area the screen ends at 11.5 and its foot lies at 14.5, so the two
                 // stay apart.
                 p.drawRoundedRect(QRectF(a.left() + 1.5, a.top() + 2.5, 13, 9), 1.5, 1.5);
                 p.drawLine(QPointF(a.left() + 5, a.bottom() - 1.5), QPointF(a.right() - 5, a.bottom() - 1.5));
                 p.drawLine(QPointF(a.left() + 4, a.top() + 8.5), QPointF(a.right() - 4, a.top() + 8.5));
             }),
        icon("ic_recording_asr_a.png", 16, 16, [](QPainter &p, const QRectF &a) { drawBars(p, a, kBlue); }),
        icon("ic_recording_live_n.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(kInk);
                 p.drawEllipse(centredSquare(a, 4));
                 p.setBrush(Qt::NoBrush);
                 p.setPen(stroke(kInk, 1.3));
                 // Qt counts sixteenths of a degree, hence the factor 16. Starting at -45 and
                 // sweeping 90 gives the right-hand arc, and 135 to 225 gives its mirror image on
                 // the left, once for each of the two sizes.
                 p.drawArc(centredSquare(a, 9), 16 * -45, 16 * 90);
                 p.drawArc(centredSquare(a, 9), 16 * 135, 16 * 90);
                 p.drawArc(centredSquare(a, 14), 16 * -45, 16 * 90);
                 p.drawArc(centredSquare(a, 14), 16 * 135, 16 * 90);
             }),
        icon("ic_recording_more_n.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(kInk);
                 // The offsets are -4.5, 0 and 4.5, which puts the centres at 3.5, 8 and 12.5 in a
                 // 16 px area.
                 for (int i = -1; i <= 1; ++i)
                     p.drawEllipse(QPointF(a.center().x() + 4.5 * i, a.center().y()), 1.4, 1.4);
             }),
        icon("ic_recording_time_tip.png", 18, 18,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(kRed);
                 p.drawEllipse(centredSquare(a, 8));
                 p.setBrush(Qt::NoBrush);
                 // The translucent ring has radius 7 and the dot radius 4, so with half the pen's
                 // width taken off, 2.25 px stay clear between them.
                 p.setPen(stroke(QColor(0xDF, 0x3B, 0x3B, 90), 1.5));
                 p.drawEllipse(centredSquare(a, 14));
             }),
        icon("ic_recording_mute_d_big.png", 20, 20,
             [](QPainter &p, const QRectF &a) { recordingPageDrawBigMicrophone(p, a, true); }),
        icon("ic_recording_mute_n_big.png", 20, 20,
             [](QPainter &p, const QRectF &a) { recordingPageDrawBigMicrophone(p, a, false); }),
    };
});

} // namespace
