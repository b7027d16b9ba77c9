// The UI shell's icons: window, tray, tabs, dialogs, the caption window.

#include "../IconKit.h"

#include <QPainterPath>

using namespace iconkit;

namespace {

// Variants of a glyph share one painter and differ in the arguments: the tab icons ending in _s
// are drawn in kInk and those ending in _n in kMuted. A change to a painter therefore alters both
// states, and they keep the same outline.
const AssetTable shellIcons([] {
    return std::vector<Asset>{
            icon("ic_title.png", 32, 32, drawAppIcon),
            icon("ic_title.ico", 32, 32, drawAppIcon),
            icon("ic_logo.png", 28, 19,
         [](QPainter &p, const QRectF &a) {
             // The ring sits in a square as wide as the area is high, which takes the left 19 px
             // of the 28.
             drawRing(p, QRectF(a.left(), a.top(), a.height(), a.height()), kInk);
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             // The bar gets what the ring leaves after a gap of 2 px: 28 - 19 - 2 is 7 px wide,
             // and 19 - 10 is 9 px high.
             p.drawRoundedRect(QRectF(a.left() + a.height() + 2, a.top() + 5, a.width() - a.height() - 2, a.height() - 10), 2, 2);
         }),
            icon("ic_side.png", 16, 52,
         [](QPainter &p, const QRectF &a) {
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             // Taking 14 px off at the top and at the bottom leaves a bar 24 px high in the middle
             // of 52. Only the leftmost 4 px are painted.
             p.drawRoundedRect(QRectF(a.left(), a.top() + 14, 4, a.height() - 28), 2, 2);
         }),
            icon("ic_tab_setting_update_n.png", 8, 8,
         [](QPainter &p, const QRectF &a) {
             // The dot fills the area up to its edges, so an outline would spill over by half its
             // width.
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawEllipse(a);
         }),
            icon("ic_tab_device_s.png", 64, 52, [](QPainter &p, const QRectF &a) { drawDongle(p, a, kInk); }),
            icon("ic_tab_device_n.png", 64, 52, [](QPainter &p, const QRectF &a) { drawDongle(p, a, kMuted); }),
            icon("ic_tab_record_s.png", 64, 52, [](QPainter &p, const QRectF &a) { drawRecord(p, a, kInk); }),
            icon("ic_tab_record_n.png", 64, 52, [](QPainter &p, const QRectF &a) { drawRecord(p, a, kMuted); }),
            icon("ic_tab_setting_s.png", 64, 52, [](QPainter &p, const QRectF &a) { drawGear(p, a, kInk); }),
            icon("ic_tab_setting_n.png", 64, 52, [](QPainter &p, const QRectF &a) { drawGear(p, a, kMuted); }),
            icon("ic_close_dialog.png", 32, 32, [](QPainter &p, const QRectF &a) { drawCross(p, a); }),
            icon("ic_check.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTick(p, a, kBlue, 1.8); }),
            icon("ic_check_son_nor.png", 16, 16,
         [](QPainter &p, const QRectF &a) {
             p.setPen(stroke(kPale, 1.2));
             p.setBrush(Qt::NoBrush);
             // The inset makes room for the pen: a stroke of 1.2 reaches 0.6 beyond the ellipse
             // and so ends 0.4 px inside the area.
             p.drawEllipse(a.adjusted(1, 1, -1, -1));
         }),
            icon("ic_check_son_sel.png", 16, 16,
         [](QPainter &p, const QRectF &a) {
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             // With no outline the inset of 0.5 puts the edge almost where the unselected ring has
             // its own, so the mark hardly changes size when it is toggled.
             p.drawEllipse(a.adjusted(0.5, 0.5, -0.5, -0.5));
             // The tick has to come after the disc, which would otherwise cover it.
             drawTick(p, a, Qt::white, 1.6);
         }),
            icon("trans_no_time.png", 16, 16,
         [](QPainter &p, const QRectF &a) {
             p.setPen(stroke(kRed, 1.4));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(a.adjusted(1.5, 1.5, -1.5, -1.5));
             // In a 16 px area the stroke of the exclamation mark runs from 4 to 9 and its dot
             // sits at 11.5.
             p.drawLine(QPointF(a.center().x(), a.top() + 4), QPointF(a.center().x(), a.center().y() + 1));
             // A point is drawn with the pen, so the dot is as wide as the stroke above it.
             p.drawPoint(QPointF(a.center().x(), a.bottom() - 4.5));
         }),
            icon("ic_recording_asr_white.png", 16, 16, [](QPainter &p, const QRectF &a) { drawBars(p, a, kWhite); }),
            icon("ic_marsTotransdisable.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kDim); }),
            icon("ic_marsTotransWhite.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kWhite); }),
            icon("ic_recording_trans_n.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kInk); }),
            icon("ic_recording_trans_white.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kGrey); }),
            icon("ic_arrow_lt.png", 16, 16, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kWhite, false); }),
            icon("ic_recording_live_c.png", 16, 16,
         [](QPainter &p, const QRectF &a) {
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawEllipse(centredSquare(a, 5));
             // The centre dot needs a brush and no pen, the arcs a pen; the brush is cleared so
             // that no later shape in this painter would be filled.
             p.setPen(stroke(kGrey, 1.3));
             p.setBrush(Qt::NoBrush);
             // The first arc runs from -50 to 50 degrees on the right, the second from 130 to 230
             // on the left, in Qt's sixteenths of a degree.
             p.drawArc(centredSquare(a, 10), -50 * 16, 100 * 16);
             p.drawArc(centredSquare(a, 10), 130 * 16, 100 * 16);
         }),
            icon("ic_suspend_fontsize_white_nor.png", 16, 16, [](QPainter &p, const QRectF &a) { drawFontSize(p, a, kGrey); }),
            icon("ic_suspend_fontsize_white_select.png", 16, 16, [](QPainter &p, const QRectF &a) { drawFontSize(p, a, kWhite); }),
            icon("ic_suspend_alpha_white_nor.png", 16, 16, [](QPainter &p, const QRectF &a) { drawAlpha(p, a, kGrey); }),
            icon("ic_suspend_alpha_white_select.png", 16, 16, [](QPainter &p, const QRectF &a) { drawAlpha(p, a, kWhite); }),
            icon("ic_arrow_down_nor_8.png", 8, 8, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kGrey, true); }),
            icon("ic_arrow_down_sel_8.png", 8, 8, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kWhite, true); }),
            icon("ic_recording_mute_d.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMicrophone(p, a, kWhite, true); }),
            icon("ic_recording_mute_white_n.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMicrophone(p, a, kWhite, false); }),
            icon("ic_recording_stop_big.png", 16, 16,
         [](QPainter &p, const QRectF &a) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0xF4, 0xF4, 0xF4));
             // The square takes half the width of a 16 px area, with 4 px free on each side.
             p.drawRoundedRect(centredSquare(a, 8), 1.5, 1.5);
         }),
            // Mid grey: it sits on the dark selected language chips and on the light translation chip.
            icon("ic_SerchClose1.png", 20, 20, [](QPainter &p, const QRectF &a) { drawSmallCross(p, a, kGrey); }),
            icon("ic_suspendview_close_translate.png", 20, 20, [](QPainter &p, const QRectF &a) { drawSmallCross(p, a, kGrey); }),
            icon("ic_close.png", 24, 24, [](QPainter &p, const QRectF &a) { drawSmallCross(p, a, kMuted); }),
    };
});

} // namespace
