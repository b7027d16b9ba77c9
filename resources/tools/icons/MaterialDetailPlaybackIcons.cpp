// The detail screen's cloud state: the warning shown when a record's upload failed.

#include "../IconKit.h"

using namespace iconkit;

namespace {

const AssetTable materialDetailPlaybackIcons([] {
    return std::vector<Asset>{
        icon("ic_material_cloud_warn.png", 16, 16,
             [](QPainter &p, const QRectF &a) {
                 // The cloud of the normal state, with a red badge at its lower right.
                 p.setPen(stroke(kMuted, 1.2));
                 p.setBrush(Qt::NoBrush);
                 p.drawEllipse(QRectF(a.left() + 1, a.top() + 5, 6, 6));
                 p.drawEllipse(QRectF(a.left() + 4, a.top() + 2, 7, 7));
                 p.drawLine(QPointF(a.left() + 3, a.top() + 11), QPointF(a.left() + 8, a.top() + 11));
                 p.setPen(Qt::NoPen);
                 p.setBrush(kRed);
                 p.drawEllipse(QRectF(a.right() - 8, a.bottom() - 8, 8, 8));
                 p.setPen(stroke(Qt::white, 1.2));
                 const qreal x = a.right() - 4;
                 p.drawLine(QPointF(x, a.bottom() - 6.5), QPointF(x, a.bottom() - 3.8));
                 p.drawPoint(QPointF(x, a.bottom() - 2));
             }),
    };
});

} // namespace
