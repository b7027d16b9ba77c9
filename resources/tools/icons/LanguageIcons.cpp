// The language pickers: search box glyphs, the chips' hover close icon, the strip's
// recognition icon and the dialogs' separator line.

#include "../IconKit.h"

using namespace iconkit;

namespace {

const AssetTable languageIcons([] {
    return std::vector<Asset>{
        icon("ic_SerchLanguage.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kMuted, 1.4));
                 p.setBrush(Qt::NoBrush);
                 // The lens is a circle of radius 4.25 about (6.75, 6.75). The handle starts at
                 // (10, 10), about 4.6 from that centre, so it touches the ring's stroke without
                 // entering the lens.
                 p.drawEllipse(QRectF(a.left() + 2.5, a.top() + 2.5, 8.5, 8.5));
                 p.drawLine(QPointF(a.left() + 10, a.top() + 10), QPointF(a.right() - 2.5, a.bottom() - 2.5));
             }),
        icon("ic_Searchclose.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(kPale);
                 // The disc goes first so that the white cross stays visible on it;
                 // ic_SerchClose2.png has no disc and uses a blue cross instead.
                 p.drawEllipse(a.adjusted(1.5, 1.5, -1.5, -1.5));
                 drawSmallCross(p, a, kWhite);
             }),
        icon("ic_SerchClose2.png", 20, 20, [](QPainter &p, const QRectF &a) { drawSmallCross(p, a, kBlue); }),
        icon("ic_recording_asr_n.png", 16, 16, [](QPainter &p, const QRectF &a) { drawBars(p, a, kInk); }),
    };
});

} // namespace
