// The package page pop-up's picture: a card with a coin, the payment in progress.

#include "../IconKit.h"

using namespace iconkit;

namespace {

const AssetTable packagePageIcons([] {
    return std::vector<Asset>{
            icon("paying.png", 120, 120,
                 [](QPainter &p, const QRectF &a) {
                     p.setPen(Qt::NoPen);
                     p.setBrush(kPale);
                     p.drawEllipse(a.adjusted(6, 6, -6, -6));
                     // The card runs from 26 to 94 across and from 38 to 82 down, so it is centred
                     // in the 120 px area.
                     const QRectF card(a.left() + 26, a.top() + 38, 68, 44);
                     p.setBrush(kBlue);
                     p.drawRoundedRect(card, 7, 7);
                     p.setBrush(kWhite);
                     p.drawRect(QRectF(card.left(), card.top() + 9, card.width(), 7));
                     // The radius is half the height of 5, which gives the strip fully round ends.
                     p.drawRoundedRect(QRectF(card.left() + 8, card.bottom() - 13, 22, 5), 2.5, 2.5);
                     // The coin ends at 102 across and 92 down, past the card's lower right
                     // corner, so it must be painted after the card, and its white outline
                     // separates the two.
                     const QRectF coin(a.left() + 72, a.top() + 62, 30, 30);
                     p.setBrush(QColor(0xF5, 0xB5, 0x2E));
                     p.setPen(stroke(kWhite, 2.5));
                     p.drawEllipse(coin);
                     p.setPen(stroke(kWhite, 2.6));
                     p.drawLine(QPointF(coin.center().x(), coin.top() + 7), QPointF(coin.center().x(), coin.bottom() - 7));
                 }),
    };
});

} // namespace
