// The account and support dialogs' icons: the round information mark beside "Send log".

#include "../IconKit.h"

using namespace iconkit;

namespace {

// Constructed before main, which is what puts the table in the registry.
const AssetTable accountIcons([] {
    return std::vector<Asset>{
            icon("memship/memship_tip.png", 24, 24,
                 [](QPainter &p, const QRectF &a) {
                     // In the 24-unit area the ring spans 4.5 to 19.5. The dot covers y 7.7 to 9.7
                     // and the stem 10.8 to 16.4, leaving a gap of 1.1 between them.
                     const QRectF ring = centredSquare(a, 15);
                     p.setPen(stroke(kMuted, 1.3));
                     p.setBrush(Qt::NoBrush);
                     p.drawEllipse(ring);
                     p.setPen(Qt::NoPen);
                     p.setBrush(kMuted);
                     p.drawEllipse(QRectF(ring.center().x() - 1, ring.top() + 3.2, 2, 2));
                     p.drawRoundedRect(QRectF(ring.center().x() - 0.9, ring.top() + 6.3, 1.8, 5.6), 0.9, 0.9);
                 }),
    };
});

} // namespace
