// The to-do tree's icons: the top-level check box's two faces and the fold control's two
// states (the fold pictures are named without an extension; their bytes are PNG).

#include "../IconKit.h"

using namespace iconkit;

namespace {

// Two chevrons stacked, pointing down (folded) or up (expanded).
void drawAiTodoFold(QPainter &p, const QRectF &a, bool down)
{
    p.setPen(stroke(kMuted, 1.4));
    p.setBrush(Qt::NoBrush);
    const qreal cx = a.center().x();
    for (int i = 0; i < 2; ++i) {
        const qreal y = a.top() + 8 + i * 5;
        if (down) {
            p.drawLine(QPointF(cx - 4, y), QPointF(cx, y + 3.5));
            p.drawLine(QPointF(cx, y + 3.5), QPointF(cx + 4, y));
        } else {
            p.drawLine(QPointF(cx - 4, y + 3.5), QPointF(cx, y));
            p.drawLine(QPointF(cx, y), QPointF(cx + 4, y + 3.5));
        }
    }
}

const AssetTable aiTodoIcons([] {
    return std::vector<Asset>{
        icon("ic_check_nor_b.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(stroke(kPale, 1.2));
                 p.setBrush(Qt::NoBrush);
                 p.drawRoundedRect(a.adjusted(1, 1, -1, -1), 3, 3);
             }),
        icon("ic_check_sel_b.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 p.setPen(Qt::NoPen);
                 p.setBrush(kBlue);
                 p.drawRoundedRect(a.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
                 drawTick(p, a, Qt::white, 1.6);
             }),
        icon("ic_fold_all", 24, 24, [](QPainter &p, const QRectF &a) { drawAiTodoFold(p, a, true); }),
        icon("ic_expand_all", 24, 24, [](QPainter &p, const QRectF &a) { drawAiTodoFold(p, a, false); }),
    };
});

} // namespace
