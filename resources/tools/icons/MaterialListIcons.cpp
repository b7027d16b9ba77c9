// The record list's icons: tabs, refresh and its spinner, search, the row glyphs by record
// type, and the group menu and group dialogs.

#include "../IconKit.h"

#include <QPainterPath>

using namespace iconkit;

namespace {

// Defined ahead of the table that uses it: within one file, such objects are constructed in order
// of definition, so the colour is ready by the time the table is built.
const QColor kMaterialListTabWhite(0xF4, 0xF4, 0xF4);

// Three lines with a dot each: a list of records.
void drawMaterialListRecords(QPainter &p, const QRectF &a, const QColor &colour)
{
    // The rows fall at y 4, 8 and 12. A dot is a single point, so its size is the pen width, and
    // no brush is involved.
    p.setPen(stroke(colour, 1.4));
    for (int i = 0; i < 3; ++i) {
        const qreal y = a.top() + 4 + i * 4;
        p.drawPoint(QPointF(a.left() + 3, y));
        p.drawLine(QPointF(a.left() + 6, y), QPointF(a.right() - 2.5, y));
    }
}

// The offsets are absolute and made for 16 units. The 24 unit delete icon therefore passes a 16
// unit square from its middle instead of its full box.
void drawMaterialListBin(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(a.left() + 2.5, a.top() + 4), QPointF(a.right() - 2.5, a.top() + 4));
    p.drawLine(QPointF(a.center().x() - 2, a.top() + 2), QPointF(a.center().x() + 2, a.top() + 2));
    QPainterPath can;
    // The can tapers from 8 units wide at the lid to 6.4 at the base on a 16 unit box. Its path
    // stays open at the top because the lid line already runs there.
    can.moveTo(a.left() + 4, a.top() + 4);
    can.lineTo(a.left() + 4.8, a.bottom() - 2);
    can.lineTo(a.right() - 4.8, a.bottom() - 2);
    can.lineTo(a.right() - 4, a.top() + 4);
    p.drawPath(can);
    p.drawLine(QPointF(a.center().x() - 1.5, a.top() + 7), QPointF(a.center().x() - 1.5, a.bottom() - 4.5));
    p.drawLine(QPointF(a.center().x() + 1.5, a.top() + 7), QPointF(a.center().x() + 1.5, a.bottom() - 4.5));
}

// A circular arrow.
void drawMaterialListRefresh(QPainter &p, const QRectF &a, const QColor &colour)
{
    // Only the ring scales with the box, to 13.44 units across on a 32 unit icon; the arrow's
    // barbs keep their fixed length.
    const QRectF ring = centredSquare(a, a.width() * 0.42);
    p.setPen(stroke(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    // The arc starts at 60 degrees and sweeps 290 counterclockwise to 350, leaving a gap of 70
    // degrees at the upper right.
    p.drawArc(ring, 60 * 16, 290 * 16);
    // The tip is the arc's starting point: half a radius right of the centre, the cosine of 60
    // degrees, and about 0.07 of the height below the top, from its sine. A different start angle
    // needs both factors changed.
    const QPointF tip(ring.center().x() + ring.width() / 2 * 0.5, ring.top() + ring.height() * 0.07);
    p.drawLine(tip, tip + QPointF(-3.5, -1.5));
    p.drawLine(tip, tip + QPointF(-0.5, 3.5));
}

void drawMaterialListMagnifier(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.4));
    p.setBrush(Qt::NoBrush);
    const QRectF lens(a.left() + 2, a.top() + 2, a.width() * 0.56, a.height() * 0.56);
    p.drawEllipse(lens);
    // The handle starts 0.36 of the lens size from its centre on both axes. That is about 0.51
    // along the diagonal, just past the radius of 0.5, so it meets the rim without entering the
    // glass.
    p.drawLine(lens.center() + QPointF(lens.width() * 0.36, lens.height() * 0.36), a.bottomRight() - QPointF(2.5, 2.5));
}

void drawMaterialListPin(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    // Two mirrored curves run from the tip to the top and back, which closes the outline by
    // itself. The control points lie up to 7 units out, but the curve bulges only about 4.5 units
    // from the middle line.
    QPainterPath pin;
    const qreal cx = a.center().x();
    pin.moveTo(cx, a.bottom() - 1.5);
    pin.cubicTo(cx - 7, a.top() + 8, cx - 5, a.top() + 1.5, cx, a.top() + 1.5);
    pin.cubicTo(cx + 5, a.top() + 1.5, cx + 7, a.top() + 8, cx, a.bottom() - 1.5);
    p.drawPath(pin);
    p.drawEllipse(QRectF(cx - 1.8, a.top() + 4.2, 3.6, 3.6));
}

// A speaker with sound waves: captions of the PC's sound.
void drawMaterialListSpeaker(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    // The cone is placed partly from the bottom edge and the waves wholly from the top, so they
    // line up only in a box 16 units high, where both are centred on y 8.
    QPainterPath box;
    box.moveTo(a.left() + 2, a.top() + 6);
    box.lineTo(a.left() + 5, a.top() + 6);
    box.lineTo(a.left() + 8.5, a.top() + 3);
    box.lineTo(a.left() + 8.5, a.bottom() - 3);
    box.lineTo(a.left() + 5, a.bottom() - 6);
    box.lineTo(a.left() + 2, a.bottom() - 6);
    box.closeSubpath();
    p.drawPath(box);
    // Both arcs run from -50 to 50 degrees, so they open towards the cone. The second ellipse is
    // larger and reaches x 15 where the first stops at 12.
    p.drawArc(QRectF(a.left() + 7, a.top() + 5, 5, 6), -50 * 16, 100 * 16);
    p.drawArc(QRectF(a.left() + 7, a.top() + 2.5, 8, 11), -50 * 16, 100 * 16);
}

void drawMaterialListPhone(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    // The last curve returns to the starting point, so the outline needs no explicit closing. The
    // earpiece is placed from the left and top, the mouthpiece partly from the right and bottom; a
    // narrower box thus pulls in the lower end and leaves the upper one unchanged.
    QPainterPath handset;
    handset.moveTo(a.left() + 3, a.top() + 3.5);
    handset.lineTo(a.left() + 5.5, a.top() + 2);
    handset.lineTo(a.left() + 7, a.top() + 5.5);
    handset.lineTo(a.left() + 5.5, a.top() + 7);
    handset.cubicTo(a.left() + 6.5, a.top() + 9, a.left() + 7, a.top() + 9.5, a.left() + 9, a.top() + 10.5);
    handset.lineTo(a.left() + 10.5, a.top() + 9);
    handset.lineTo(a.right() - 2, a.top() + 10.5);
    handset.lineTo(a.right() - 3.5, a.bottom() - 2);
    handset.cubicTo(a.left() + 7, a.bottom() - 3, a.left() + 3, a.top() + 8, a.left() + 3, a.top() + 3.5);
    p.drawPath(handset);
}

// Headphones: simultaneous interpretation.
void drawMaterialListHeadphones(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    // On a 16 unit box the band's half circle ends at y 8.5 on x 2.5 and 13.5. The cups start at y
    // 8 with their outer edges on those same x values, so band and cups join.
    p.drawArc(QRectF(a.left() + 2.5, a.top() + 2.5, a.width() - 5, a.height() - 4), 0, 180 * 16);
    p.drawRoundedRect(QRectF(a.left() + 2.5, a.center().y(), 3, 5.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(a.right() - 5.5, a.center().y(), 3, 5.5), 1.2, 1.2);
}

// Two people face to face.
void drawMaterialListFaceToFace(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(a.left() + 2, a.top() + 3, 4, 4));
    p.drawEllipse(QRectF(a.right() - 6, a.top() + 3, 4, 4));
    // The shoulders' ellipses reach below a 16 unit box, to y 16.5, but only their upper halves
    // are drawn, from y 8.5 to 12.5.
    p.drawArc(QRectF(a.left() + 1, a.top() + 8.5, 6, 8), 0, 180 * 16);
    p.drawArc(QRectF(a.right() - 7, a.top() + 8.5, 6, 8), 0, 180 * 16);
    p.drawLine(QPointF(a.center().x() - 1.5, a.top() + 6), QPointF(a.center().x() + 1.5, a.top() + 6));
    p.drawLine(QPointF(a.center().x() - 1.5, a.top() + 9), QPointF(a.center().x() + 1.5, a.top() + 9));
}

void drawMaterialListFolder(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath folder;
    // The path starts at the lower left corner, goes up and over the tab, and comes down on the
    // right; closing it draws the bottom edge.
    folder.moveTo(a.left() + 1.5, a.bottom() - 2.5);
    folder.lineTo(a.left() + 1.5, a.top() + 3);
    folder.lineTo(a.left() + 5.5, a.top() + 3);
    folder.lineTo(a.left() + 7, a.top() + 4.5);
    folder.lineTo(a.right() - 1.5, a.top() + 4.5);
    folder.lineTo(a.right() - 1.5, a.bottom() - 2.5);
    folder.closeSubpath();
    p.drawPath(folder);
}

// The shaft scales with the box while the barbs stay 4 units long. On a 24 unit icon the shaft
// runs from y 6.72 to 17.28.
void drawMaterialListArrow(QPainter &p, const QRectF &a, const QColor &colour, bool up)
{
    const qreal cx = a.center().x();
    const qreal top = a.top() + a.height() * 0.28;
    const qreal bottom = a.bottom() - a.height() * 0.28;
    p.setPen(stroke(colour, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(cx, top), QPointF(cx, bottom));
    const qreal tipY = up ? top : bottom;
    // Since y grows downwards, the barbs of an up arrow end below its tip and those of a down
    // arrow above it. Up on 24 units puts the tip at 6.72 and the barb ends at 10.72.
    const qreal wing = up ? 4 : -4;
    p.drawLine(QPointF(cx, tipY), QPointF(cx - 4, tipY + wing));
    p.drawLine(QPointF(cx, tipY), QPointF(cx + 4, tipY + wing));
}

void drawMaterialListPencil(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.4));
    p.setBrush(Qt::NoBrush);
    // Half the icon's width, so 12 units centred in 24. The point is at the lower left, and the
    // other corners mirror each other across the diagonal, which gives the shaft an even width.
    const QRectF box = centredSquare(a, a.width() * 0.5);
    QPainterPath pencil;
    pencil.moveTo(box.left(), box.bottom());
    pencil.lineTo(box.left() + 0.8, box.bottom() - 3.2);
    pencil.lineTo(box.right() - 2.5, box.top());
    pencil.lineTo(box.right(), box.top() + 2.5);
    pencil.lineTo(box.left() + 3.2, box.bottom() - 0.8);
    pencil.closeSubpath();
    p.drawPath(pencil);
}

} // namespace

namespace {

// Many entries differ only in colour, such as the light and dark tab glyphs and the normal and
// disabled arrows, so a change to one helper alters every state it draws.
const AssetTable materialListIcons([] {
    return std::vector<Asset>{
        icon("ic_material_tip_white.png", 16, 16,
             [](QPainter &p, const QRectF &a) { drawMaterialListRecords(p, a, kMaterialListTabWhite); }),
        icon("ic_material_tip_black.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMaterialListRecords(p, a, kInk); }),
        icon("ic_recycle_bin_black.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMaterialListBin(p, a, kInk); }),
        icon("ic_recycle_bin_white.png", 16, 16,
             [](QPainter &p, const QRectF &a) { drawMaterialListBin(p, a, kMaterialListTabWhite); }),
        icon("ic_clear_recycle_bin.png", 16, 16,
             [](QPainter &p, const QRectF &a) { drawMaterialListBin(p, a, kMaterialListTabWhite); }),
        icon("ic_arrow_down_solid_sel_8.png", 8, 8,
             [](QPainter &p, const QRectF &a) {
                 // The corners are (1, 2.5), (7, 2.5) and (4, 6). With so few pixels it is filled
                 // without an outline, which would add to its size.
                 QPainterPath triangle;
                 triangle.moveTo(a.left() + 1, a.top() + 2.5);
                 triangle.lineTo(a.right() - 1, a.top() + 2.5);
                 triangle.lineTo(a.center().x(), a.bottom() - 2);
                 triangle.closeSubpath();
                 p.setPen(Qt::NoPen);
                 p.setBrush(kMaterialListTabWhite);
                 p.drawPath(triangle);
             }),
        icon("ic_refresh_n.png", 32, 32, [](QPainter &p, const QRectF &a) { drawMaterialListRefresh(p, a, kInk); }),
        gif("a_refreshing.gif", 32, 32, 8, 90,
            [](QPainter &p, const QRectF &a, int frame) {
                const QRectF ring = centredSquare(a, 14);
                // The full pale ring is painted first as a track; the blue arc has the same width
                // and covers part of it in each frame.
                p.setPen(stroke(kPale, 2));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(ring);
                p.setPen(stroke(kBlue, 2));
                // Qt angles grow counterclockwise, so subtracting 45 per frame turns the arc
                // clockwise: it starts at 90, 45, 0 and so on, and negative starts are valid.
                // Eight such steps make 360 degrees, so the loop restarts without a jump; another
                // frame count needs another step.
                p.drawArc(ring, (90 - 45 * frame) * 16, 100 * 16);
            }),
        icon("ic_search.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMaterialListMagnifier(p, a, kMuted); }),
        icon("ic_location_gray.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMaterialListPin(p, a, kGrey); }),
        icon("ic_spk_gray.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMaterialListSpeaker(p, a, kGrey); }),
        icon("ic_call_gray.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMaterialListPhone(p, a, kGrey); }),
        icon("ic_mic_gray.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMicrophone(p, a, kGrey, false); }),
        icon("ic_tscy_gray.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMaterialListHeadphones(p, a, kGrey); }),
        icon("ic_mdmfy_gray.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMaterialListFaceToFace(p, a, kGrey); }),
        icon("ic_thfy_gray.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 // The handset gets a box 2 units lower and 3 narrower, which frees the upper
                 // right corner for the small letter T drawn next.
                 drawMaterialListPhone(p, QRectF(a.left(), a.top() + 2, a.width() - 3, a.height() - 2), kGrey);
                 p.setPen(stroke(kGrey, 1.1));
                 p.drawLine(QPointF(a.right() - 5, a.top() + 2), QPointF(a.right() - 1.5, a.top() + 2));
                 // The stem's x is the midpoint of the bar, halfway between 5 and 1.5 units from
                 // the right edge.
                 p.drawLine(QPointF(a.right() - 3.25, a.top() + 2), QPointF(a.right() - 3.25, a.top() + 6));
             }),
        icon("ic_right.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTick(p, a, kBlue, 1.8); }),
        icon("ic_add_floder.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 drawMaterialListFolder(p, a, kInk);
                 p.setPen(stroke(kInk, 1.2));
                 // The plus sign lies within the folder's front, which spans y 4.5 to 13.5 on this
                 // icon; the tab above it stays clear.
                 p.drawLine(QPointF(a.center().x(), a.top() + 7), QPointF(a.center().x(), a.bottom() - 5));
                 p.drawLine(QPointF(a.center().x() - 2.5, a.top() + 9.5), QPointF(a.center().x() + 2.5, a.top() + 9.5));
             }),
        icon("ic_manage_floader.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 drawMaterialListFolder(p, a, kInk);
                 p.setPen(stroke(kInk, 1.2));
                 // Two lines on the folder's front, at y 8 and 10.5, set this icon apart from the
                 // one with the plus sign.
                 p.drawLine(QPointF(a.left() + 5, a.top() + 8), QPointF(a.right() - 5, a.top() + 8));
                 p.drawLine(QPointF(a.left() + 5, a.top() + 10.5), QPointF(a.right() - 5, a.top() + 10.5));
             }),
        icon("ic_up_nor.png", 24, 24, [](QPainter &p, const QRectF &a) { drawMaterialListArrow(p, a, kInk, true); }),
        icon("ic_up_dis.png", 24, 24, [](QPainter &p, const QRectF &a) { drawMaterialListArrow(p, a, kPale, true); }),
        icon("ic_down_nor.png", 24, 24, [](QPainter &p, const QRectF &a) { drawMaterialListArrow(p, a, kInk, false); }),
        icon("ic_down_dis.png", 24, 24, [](QPainter &p, const QRectF &a) { drawMaterialListArrow(p, a, kPale, false); }),
        icon("ic_edit.png", 24, 24, [](QPainter &p, const QRectF &a) { drawMaterialListPencil(p, a, kInk); }),
        icon("ic_delete.png", 24, 24,
             [](QPainter &p, const QRectF &a) { drawMaterialListBin(p, centredSquare(a, 16), kInk); }),
    };
});

} // namespace
