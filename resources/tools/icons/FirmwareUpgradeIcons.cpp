// The firmware upgrade page's pictures: the dongle with a badge for upgrading, done and failed.

#include "../IconKit.h"

#include <QPainterPath>

using namespace iconkit;

namespace {

// The badge disc, relative to the picture's top left.
const QRectF kFirmwareBadge(74, 72, 44, 44);

// A light disc with the dongle's outline in it, and a badge disc at its lower right.
void drawFirmwareUpgradeBase(QPainter &p, const QRectF &a, const QColor &badge)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xF4, 0xFD));
    p.drawEllipse(a.adjusted(4, 4, -4, -4));
    // In the 128 square the body covers x 42 to 86 and y 26 to 82, and the two prongs go on down
    // to y 98.
    const QRectF body(a.center().x() - 22, a.top() + 26, 44, 56);
    p.setPen(stroke(kInk, 5));
    p.setBrush(kWhite);
    p.drawRoundedRect(body, 9, 9);
    p.drawLine(QPointF(body.center().x() - 9, body.bottom()), QPointF(body.center().x() - 9, body.bottom() + 16));
    p.drawLine(QPointF(body.center().x() + 9, body.bottom()), QPointF(body.center().x() + 9, body.bottom() + 16));
    // The badge covers x 74 to 118 and y 72 to 116, across the body's lower right corner. Its
    // white rim separates it from the dark outline, so it must be drawn after the body.
    p.setPen(stroke(kWhite, 5));
    p.setBrush(badge);
    // The badge is stored relative to the picture's corner. The marks below move it by the same
    // a.topLeft(), which keeps them centred on this disc.
    p.drawEllipse(kFirmwareBadge.translated(a.topLeft()));
}

// Each picture draws the shared base first and its white mark second; in the other order the badge
// disc would hide the mark.
const AssetTable firmwareUpgradeIcons([] {
    return std::vector<Asset>{
            icon("firmwareupgrades/upgrades_doing.png", 128, 128,
                 [](QPainter &p, const QRectF &a) {
                     drawFirmwareUpgradeBase(p, a, kBlue);
                     const QRectF b = kFirmwareBadge.translated(a.topLeft());
                     p.setPen(stroke(kWhite, 4.5));
                     p.setBrush(Qt::NoBrush);
                     p.drawLine(QPointF(b.center().x(), b.top() + 11), QPointF(b.center().x(), b.bottom() - 11));
                     QPainterPath head;
                     // The head is one open path of two legs meeting at the shaft's upper end (96,
                     // 83), so they join cleanly at the tip.
                     head.moveTo(b.center().x() - 9, b.top() + 20);
                     head.lineTo(b.center().x(), b.top() + 11);
                     head.lineTo(b.center().x() + 9, b.top() + 20);
                     p.drawPath(head);
                 }),
            icon("firmwareupgrades/upgrades_ok.png", 128, 128,
                 [](QPainter &p, const QRectF &a) {
                     drawFirmwareUpgradeBase(p, a, QColor(0x00, 0xA2, 0x43));
                     // The insets leave the tick a box 22 wide and 20 high in the middle of the 44
                     // wide disc.
                     drawTick(p, kFirmwareBadge.translated(a.topLeft()).adjusted(11, 12, -11, -12), kWhite, 4.5);
                 }),
            icon("firmwareupgrades/upgrades_err.png", 128, 128,
                 [](QPainter &p, const QRectF &a) {
                     drawFirmwareUpgradeBase(p, a, kRed);
                     // Taking 14 from each side leaves a 16 square, whose diagonals form the
                     // cross.
                     const QRectF b = kFirmwareBadge.translated(a.topLeft()).adjusted(14, 14, -14, -14);
                     p.setPen(stroke(kWhite, 4.5));
                     p.drawLine(b.topLeft(), b.bottomRight());
                     p.drawLine(b.topRight(), b.bottomLeft());
                 }),
    };
});

} // namespace
