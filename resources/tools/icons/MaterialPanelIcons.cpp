// The library page's floating buttons and the record AI panel's tab chips.

#include "../IconKit.h"

using namespace iconkit;

namespace {

// Lines of a page, the summary glyph.
void drawMaterialPanelSummary(QPainter &p, const QRectF &a, const QColor &c)
{
    // The page outline is left unfilled, so the glyph works on whatever ground lies beneath it.
    p.setPen(stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(a.adjusted(2, 1.5, -2, -1.5), 2, 2);
    for (int i = 0; i < 3; ++i) {
        const qreal y = a.top() + 5 + i * 3;
        // The third line stops 2 units earlier than the others, like the end of a paragraph. On a
        // 16 unit box the lines lie at y 5, 8 and 11.
        p.drawLine(QPointF(a.left() + 5, y), QPointF(a.right() - (i == 2 ? 7 : 5), y));
    }
}

// A ticked box and a line, the to-do glyph.
void drawMaterialPanelTodo(QPainter &p, const QRectF &a, const QColor &c)
{
    p.setPen(stroke(c, 1.4));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 2; ++i) {
        // The two boxes start at y 3 and 9. Each line takes its height from its own box's centre,
        // so moving a box moves its line too.
        const QRectF box(a.left() + 2, a.top() + 3 + i * 6, 4, 4);
        p.drawRect(box);
        p.drawLine(QPointF(box.right() + 3, box.center().y()), QPointF(a.right() - 2, box.center().y()));
    }
}

// A round button with a glyph in it.
void drawMaterialPanelButton(QPainter &p, const QRectF &a, const QColor &fill)
{
    // The fill covers whatever is beneath, so the button goes first and its glyph second. It
    // leaves the painter without a pen and with the fill as brush; the glyph helpers set what they
    // need again.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(a.adjusted(1, 1, -1, -1));
}

// The offsets count from the centre in absolute units, sized for the 40 unit buttons. The second
// short line continues the first to (-8, 8), so together they form one diagonal.
void drawMaterialPanelPencil(QPainter &p, const QRectF &a, bool out)
{
    p.setPen(stroke(kWhite, 2));
    const QPointF c = a.center();
    p.drawLine(c + QPointF(-7, 7), c + QPointF(6, -6));
    p.drawLine(c + QPointF(-7, 7), c + QPointF(-8, 8));
    // The opposite diagonal crosses the pencil stroke, so the button for leaving the edit mode
    // shows a cross.
    if (out)
        p.drawLine(c + QPointF(-8, -8), c + QPointF(8, 8));
}

void drawMaterialPanelDisk(QPainter &p, const QRectF &a)
{
    p.setPen(stroke(kWhite, 2));
    // The button helper leaves its fill colour as the brush, and the square would be painted with
    // it if the brush were not cleared.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(a.center() - QPointF(8, 8), QSizeF(16, 16)));
    // Three lines form a slot 8 wide and 5 deep. Its open side lies on the square's top edge,
    // which closes it.
    p.drawLine(a.center() + QPointF(-4, -8), a.center() + QPointF(-4, -3));
    p.drawLine(a.center() + QPointF(-4, -3), a.center() + QPointF(4, -3));
    p.drawLine(a.center() + QPointF(4, -3), a.center() + QPointF(4, -8));
}

// Four strokes through the centre make eight rays. The diagonals reach 5 units on each axis, about
// 7.1 in length, so they look nearly as long as the straight ones of 8.
void drawMaterialPanelSpark(QPainter &p, const QRectF &a)
{
    p.setPen(stroke(kWhite, 2));
    const QPointF c = a.center();
    p.drawLine(c + QPointF(0, -8), c + QPointF(0, 8));
    p.drawLine(c + QPointF(-8, 0), c + QPointF(8, 0));
    p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
    p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
}

// A square action button: a glyph on a pale or hovered ground.
void drawMaterialPanelAction(QPainter &p, const QRectF &a, bool hover, int kind)
{
    p.setPen(Qt::NoPen);
    // Without hover the colour has an alpha of 0, so the rounded ground leaves no trace and the
    // page shows through. Both states thus share the same steps.
    p.setBrush(hover ? QColor(0xCC, 0xCC, 0xCC) : QColor(0, 0, 0, 0));
    p.drawRoundedRect(a, 6, 6);
    p.setPen(stroke(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    const QPointF c = a.center();
    // The table below passes 0 to 3. Any other number falls into the default branch and gets the
    // restore arrow.
    switch (kind) {
    case 0: // group: a folder
        // The folder's front runs from 4 above the centre to 6 below it, and the two slanted lines
        // raise a tab on its upper left edge.
        p.drawRect(QRectF(c - QPointF(7, 4), QSizeF(14, 10)));
        p.drawLine(c + QPointF(-7, -4), c + QPointF(-4, -7));
        p.drawLine(c + QPointF(-4, -7), c + QPointF(0, -4));
        break;
    case 1: // export: an arrow out of a tray
        // The shaft starts 4 below the centre, inside the tray, whose sides reach from 2 to 7
        // below. The tray has no upper edge, so the arrow can leave it.
        p.drawLine(c + QPointF(0, 4), c + QPointF(0, -7));
        p.drawLine(c + QPointF(-4, -3), c + QPointF(0, -7));
        p.drawLine(c + QPointF(4, -3), c + QPointF(0, -7));
        p.drawLine(c + QPointF(-7, 2), c + QPointF(-7, 7));
        p.drawLine(c + QPointF(-7, 7), c + QPointF(7, 7));
        p.drawLine(c + QPointF(7, 7), c + QPointF(7, 2));
        break;
    case 2: // delete: a bin
        p.drawRect(QRectF(c - QPointF(5, 4), QSizeF(10, 11)));
        p.drawLine(c + QPointF(-7, -5), c + QPointF(7, -5));
        p.drawLine(c + QPointF(-2, -7), c + QPointF(2, -7));
        break;
    default: // restore: a turning arrow
        // The arc runs from 30 to 330 degrees, leaving a gap of 60 on the right. It starts near
        // (5.2, -3) from the centre, and the head's corner at (6, -2) sits close to that end.
        p.drawArc(QRectF(c - QPointF(6, 6), QSizeF(12, 12)), 30 * 16, 300 * 16);
        p.drawLine(c + QPointF(5, -6), c + QPointF(6, -2));
        p.drawLine(c + QPointF(6, -2), c + QPointF(2, -2));
        break;
    }
}

// Hovered and disabled buttons change only the disc's colour; the white glyph on top stays the
// same.
const QColor kMaterialPanelHover(0x4F, 0x9A, 0xF6);
const QColor kMaterialPanelOff(0xBB, 0xBB, 0xBB);

// Most buttons come in pairs or triples that repeat one glyph call. Keep the calls of such a group
// identical apart from the state, or the glyph will shift when the button changes state.
const AssetTable materialPanelIcons([] {
    return std::vector<Asset>{
        icon("ic_record_no_asr.png", 80, 80,
             [](QPainter &p, const QRectF &a) {
                 // The inset of 16 on each side leaves 48 of the 80 units for the glyph.
                 drawMicrophone(p, a.adjusted(16, 16, -16, -16), kPale, true);
             }),
        icon("ic_asr.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMicrophone(p, a, kWhite, false); }),
        icon("ic_material_cloud_nor.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kMuted, 1.2));
                 p.setBrush(Qt::NoBrush);
                 // With no fill, the two overlapping circles both show in full. The base line lies
                 // at y 12, the lowest point of the left circle, so it touches it.
                 p.drawEllipse(QRectF(a.left() + 2, a.top() + 6, 6, 6));
                 p.drawEllipse(QRectF(a.left() + 5, a.top() + 3, 7, 7));
                 p.drawLine(QPointF(a.left() + 4, a.top() + 12), QPointF(a.right() - 2, a.top() + 12));
             }),
        icon("ic_material_more_white_nor.png", 32, 32,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(kInk);
                 // The dots sit 6 units apart around the centre. This form of drawEllipse takes a
                 // centre and two radii, so each is 3.2 wide.
                 for (int i = -1; i <= 1; ++i)
                     p.drawEllipse(a.center() + QPointF(i * 6, 0), 1.6, 1.6);
             }),
        icon("ic_material_no_record_nor.png", 112, 112,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kPale, 3));
                 p.setBrush(Qt::NoBrush);
                 // On the 112 unit box the page covers x 24 to 88 and y 16 to 96. Its three lines
                 // are at y 36, 50 and 64, which leaves the lower part blank.
                 p.drawRoundedRect(a.adjusted(24, 16, -24, -16), 8, 8);
                 for (int i = 0; i < 3; ++i)
                     p.drawLine(QPointF(a.left() + 36, a.top() + 36 + i * 14), QPointF(a.right() - 36, a.top() + 36 + i * 14));
             }),
        icon("ic_reocrd_multi.png", 136, 136,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kBlue, 3));
                 p.setBrush(kWhite);
                 // The loop counts down so that the sheets are painted from back to front. The one
                 // at offset 0, upper left, comes last, and its white fill hides what lies behind
                 // it; counting up would put the lower right sheet in front.
                 for (int i = 2; i >= 0; --i)
                     p.drawRoundedRect(QRectF(a.left() + 28 + i * 10, a.top() + 20 + i * 10, 60, 76), 8, 8);
             }),
        icon("ic_material_location.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kMuted, 1.2));
                 p.setBrush(Qt::NoBrush);
                 p.drawEllipse(QRectF(a.center().x() - 4, a.top() + 2, 8, 8));
                 // The stem starts at y 10, where the circle ends, and runs to y 14, so the two
                 // read as one pin.
                 p.drawLine(QPointF(a.center().x(), a.top() + 10), QPointF(a.center().x(), a.bottom() - 2));
             }),
        icon("ic_material_category_white_nor.png", 32, 32,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelAction(p, a, false, 0); }),
        icon("ic_material_category_white_hover.png", 32, 32,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelAction(p, a, true, 0); }),
        icon("ic_material_export_white_nor.png", 32, 32,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelAction(p, a, false, 1); }),
        icon("ic_material_export_white_hover.png", 32, 32,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelAction(p, a, true, 1); }),
        icon("ic_material_delete_white_nor.png", 32, 32,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelAction(p, a, false, 2); }),
        icon("ic_material_delete_white_hover.png", 32, 32,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelAction(p, a, true, 2); }),
        icon("ic_material_restore_white_nor.png", 32, 32,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelAction(p, a, false, 3); }),
        icon("ic_material_restore_white_hover.png", 32, 32,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelAction(p, a, true, 3); }),
        icon("ic_material_summary_white.png", 16, 16,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelSummary(p, a, kWhite); }),
        icon("ic_material_summary_black.png", 16, 16,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelSummary(p, a, kInk); }),
        icon("ic_material_todo_white.png", 16, 16,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelTodo(p, a, kWhite); }),
        icon("ic_material_todo_black.png", 16, 16,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelTodo(p, a, kInk); }),
        icon("ic_material_ai_return_black.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kInk, 1.6));
                 // Two lines meeting 3 units right of the centre form a chevron that points right.
                 p.drawLine(a.center() + QPointF(-3, -5), a.center() + QPointF(3, 0));
                 p.drawLine(a.center() + QPointF(3, 0), a.center() + QPointF(-3, 5));
             }),
        icon("ic_detail_save.png", 40, 40,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelButton(p, a, kBlue); drawMaterialPanelDisk(p, a); }),
        icon("ic_detail_save_hover.png", 40, 40,
             [](QPainter &p, const QRectF &a) {
                 drawMaterialPanelButton(p, a, kMaterialPanelHover);
                 drawMaterialPanelDisk(p, a);
             }),
        icon("ic_detail_edit_in.png", 40, 40,
             [](QPainter &p, const QRectF &a) {
                 drawMaterialPanelButton(p, a, kBlue);
                 drawMaterialPanelPencil(p, a, false);
             }),
        icon("ic_detail_edit_in_hover.png", 40, 40,
             [](QPainter &p, const QRectF &a) {
                 drawMaterialPanelButton(p, a, kMaterialPanelHover);
                 drawMaterialPanelPencil(p, a, false);
             }),
        icon("ic_detail_edit_in_disabled.png", 40, 40,
             [](QPainter &p, const QRectF &a) {
                 // The grey disc carries the same pencil as the active button, at the same place.
                 drawMaterialPanelButton(p, a, kMaterialPanelOff);
                 drawMaterialPanelPencil(p, a, false);
             }),
        icon("ic_detail_edit_out.png", 40, 40,
             [](QPainter &p, const QRectF &a) {
                 drawMaterialPanelButton(p, a, kBlue);
                 // The true flag adds the second diagonal; the entry for starting to edit passes
                 // false.
                 drawMaterialPanelPencil(p, a, true);
             }),
        icon("ic_detail_edit_out_hover.png", 40, 40,
             [](QPainter &p, const QRectF &a) {
                 drawMaterialPanelButton(p, a, kMaterialPanelHover);
                 drawMaterialPanelPencil(p, a, true);
             }),
        icon("ic_detail_ai_in.png", 40, 40,
             [](QPainter &p, const QRectF &a) { drawMaterialPanelButton(p, a, kBlue); drawMaterialPanelSpark(p, a); }),
        icon("ic_detail_ai_in_hover.png", 40, 40,
             [](QPainter &p, const QRectF &a) {
                 drawMaterialPanelButton(p, a, kMaterialPanelHover);
                 drawMaterialPanelSpark(p, a);
             }),
        icon("ic_detail_ai_in_disabled.png", 40, 40,
             [](QPainter &p, const QRectF &a) {
                 drawMaterialPanelButton(p, a, kMaterialPanelOff);
                 drawMaterialPanelSpark(p, a);
             }),
    };
});

} // namespace
