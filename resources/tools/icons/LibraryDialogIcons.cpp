// The library's dialogs and menus: the export choice, progress and results, the playback
// speed dots, and the detail "more" menu's entries.

#include "../IconKit.h"

#include <QPainterPath>

using namespace iconkit;

namespace {

const QColor kLibraryDialogGreen(0x00, 0xA2, 0x43);

void drawLibraryDialogRadio(QPainter &p, const QRectF &a, bool selected)
{
    const QRectF ring = centredSquare(a, 16);
    p.setPen(stroke(selected ? kBlue : kPale, 1.4));
    p.setBrush(Qt::NoBrush);
    // The inset of 0.7 is half the 1.4 stroke. A stroke is centred on its path, so this keeps its
    // outer edge on the 16 square.
    p.drawEllipse(ring.adjusted(0.7, 0.7, -0.7, -0.7));
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // Ring and dot are both centred in the same area, so they stay concentric; the unselected
        // picture is the pale ring alone.
        p.drawEllipse(centredSquare(a, 8));
    }
}

// A round badge of a colour with a white mark.
void drawLibraryDialogBadge(QPainter &p, const QRectF &a, const QColor &colour, bool tick)
{
    // Disc and mark scale with the width: at 80 the disc is 56 across and the mark's box 25.6. The
    // 4.5 pen does not scale, so a much smaller picture would need a thinner one.
    const QRectF disc = centredSquare(a, a.width() * 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(disc);
    const QRectF mark = centredSquare(a, a.width() * 0.32);
    p.setPen(stroke(Qt::white, 4.5));
    p.setBrush(Qt::NoBrush);
    if (tick) {
        QPainterPath path;
        // At 80 by 80 the tick runs from (27.2, 40) down to about (36.9, 50.2) and up to (52.8,
        // 29.8). The low point lies at 38% of the width, which makes the left leg the shorter one.
        path.moveTo(mark.left(), mark.center().y());
        path.lineTo(mark.left() + mark.width() * 0.38, mark.bottom() - mark.height() * 0.1);
        path.lineTo(mark.right(), mark.top() + mark.height() * 0.1);
        p.drawPath(path);
    } else {
        p.drawLine(mark.topLeft(), mark.bottomRight());
        p.drawLine(mark.topRight(), mark.bottomLeft());
    }
}

// A sheet with a folded corner and an arrow leaving it upwards.
void drawLibraryDialogExporting(QPainter &p, const QRectF &a)
{
    // The sheet is given in fractions of the picture; at 80 by 80 it covers x 19.2 to 60.8 and y
    // 11.2 to 68.8.
    const QRectF sheet(a.left() + a.width() * 0.24, a.top() + a.height() * 0.14, a.width() * 0.52, a.height() * 0.72);
    QPainterPath page;
    page.moveTo(sheet.topLeft());
    // The corner is cut by a fixed 12 both ways, so the slanted edge stays at 45 degrees even if
    // the sheet's proportions change.
    page.lineTo(sheet.right() - 12, sheet.top());
    page.lineTo(sheet.right(), sheet.top() + 12);
    page.lineTo(sheet.bottomRight());
    page.lineTo(sheet.bottomLeft());
    page.closeSubpath();
    p.setPen(stroke(kBlue, 3));
    p.setBrush(QColor(0xE6, 0xF0, 0xFC));
    p.drawPath(page);
    // At 80 by 80 the arrow rises from y 58.8 to 29.2, so both ends lie inside the sheet. It is
    // drawn after the page, whose fill would cover it, and keeps the page's blue pen.
    const QPointF base(sheet.center().x(), sheet.bottom() - 10);
    const QPointF tip(sheet.center().x(), sheet.top() + 18);
    p.drawLine(base, tip);
    p.drawLine(tip, tip + QPointF(-8, 8));
    p.drawLine(tip, tip + QPointF(8, 8));
}

// Two heads and shoulders.
void drawLibraryDialogPeople(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(a.left() + 2.5, a.top() + 3, 5, 5));
    // A sweep of 180 degrees draws the upper half of the ellipse alone. The box goes down to y
    // 17.5, beyond the 16 high picture, but the visible arc ends at its middle, y 13.5.
    p.drawArc(QRectF(a.left() + 1, a.top() + 9.5, 8, 8), 0, 180 * 16);
    // The second person is smaller and its head starts 1 lower, which sets it behind the first.
    p.drawEllipse(QRectF(a.left() + 9, a.top() + 4, 4, 4));
    p.drawArc(QRectF(a.left() + 8.5, a.top() + 10, 6, 6), 0, 180 * 16);
}

// A folder with an arrow into it.
void drawLibraryDialogFolderMove(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    QPainterPath folder;
    // The path starts at the tab's upper left; the short slope from (6, 3.5) to (7.5, 5) is the
    // step from the tab down to the folder's top edge.
    folder.moveTo(a.left() + 1.5, a.top() + 3.5);
    folder.lineTo(a.left() + 6, a.top() + 3.5);
    folder.lineTo(a.left() + 7.5, a.top() + 5);
    folder.lineTo(a.right() - 1.5, a.top() + 5);
    folder.lineTo(a.right() - 1.5, a.bottom() - 2.5);
    folder.lineTo(a.left() + 1.5, a.bottom() - 2.5);
    folder.closeSubpath();
    p.drawPath(folder);
    // At 16 high the folder's front spans y 5 to 13.5, so 9.5 puts the arrow near its middle.
    // Shaft and head share this y and the tip 5 in from the right.
    const qreal y = a.top() + 9.5;
    p.drawLine(QPointF(a.left() + 4.5, y), QPointF(a.right() - 5, y));
    p.drawLine(QPointF(a.right() - 5, y), QPointF(a.right() - 7, y - 2));
    p.drawLine(QPointF(a.right() - 5, y), QPointF(a.right() - 7, y + 2));
}

// Arrows pointing out to both sides between two bars: the page width.
void drawLibraryDialogWidth(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    // Bars stand 1.5 in from the sides and the arrow tips 4 in, which leaves a gap of 2.5 so that
    // they do not run together at this small size.
    p.drawLine(QPointF(a.left() + 1.5, a.top() + 3), QPointF(a.left() + 1.5, a.bottom() - 3));
    p.drawLine(QPointF(a.right() - 1.5, a.top() + 3), QPointF(a.right() - 1.5, a.bottom() - 3));
    const qreal y = a.center().y();
    p.drawLine(QPointF(a.left() + 4, y), QPointF(a.right() - 4, y));
    p.drawLine(QPointF(a.left() + 4, y), QPointF(a.left() + 6, y - 2));
    p.drawLine(QPointF(a.left() + 4, y), QPointF(a.left() + 6, y + 2));
    p.drawLine(QPointF(a.right() - 4, y), QPointF(a.right() - 6, y - 2));
    p.drawLine(QPointF(a.right() - 4, y), QPointF(a.right() - 6, y + 2));
}

// Names that differ by a final _d share one drawing and size, with kInk for the plain name and
// kPale for the other, so a change of shape reaches both.
const AssetTable libraryDialogIcons([] {
    return std::vector<Asset>{
        icon("ic_radiobutton_s.png", 24, 24, [](QPainter &p, const QRectF &a) { drawLibraryDialogRadio(p, a, true); }),
        icon("ic_radiobutton_n.png", 24, 24, [](QPainter &p, const QRectF &a) { drawLibraryDialogRadio(p, a, false); }),
        icon("ic_material_exporting_white_nor.png", 80, 80,
             [](QPainter &p, const QRectF &a) { drawLibraryDialogExporting(p, a); }),
        icon("ic_material_export_success.png", 80, 80,
             [](QPainter &p, const QRectF &a) { drawLibraryDialogBadge(p, a, kLibraryDialogGreen, true); }),
        icon("ic_material_export_fail.png", 80, 80,
             [](QPainter &p, const QRectF &a) { drawLibraryDialogBadge(p, a, kRed, false); }),
        icon("ic_play_speed_nor.png", 40, 32,
             [](QPainter &p, const QRectF &a) {
                 // Both speed dots are centred in pictures of the same 40 by 32 size, so
                 // exchanging one for the other leaves the centre in place while the dot grows
                 // from 6 to 16.
                 p.setPen(Qt::NoPen);
                 p.setBrush(kGrey);
                 p.drawEllipse(centredSquare(a, 6));
             }),
        icon("ic_play_speed_sel.png", 40, 32,
             [](QPainter &p, const QRectF &a) {
                 // Half of the white rim's width of 2 falls outside the 16 circle, so the selected
                 // dot measures 18 in all.
                 p.setPen(stroke(Qt::white, 2));
                 p.setBrush(kBlue);
                 p.drawEllipse(centredSquare(a, 16));
             }),
        icon("ic_role_w.png", 16, 16, [](QPainter &p, const QRectF &a) { drawLibraryDialogPeople(p, a, kInk); }),
        icon("ic_role_w_d.png", 16, 16, [](QPainter &p, const QRectF &a) { drawLibraryDialogPeople(p, a, kPale); }),
        icon("ic_trans_to_w.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kInk); }),
        icon("ic_trans_to_w_d.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kPale); }),
        icon("ic_group_edit.png", 16, 16,
             [](QPainter &p, const QRectF &a) { drawLibraryDialogFolderMove(p, a, kInk); }),
        icon("ic_group_more.png", 16, 16, [](QPainter &p, const QRectF &a) { drawLibraryDialogWidth(p, a, kInk); }),
    };
});

} // namespace
