// The detail screen's player bar: download, loading, jumps, play and pause, the speeds.

#include "../IconKit.h"

#include <QFont>
#include <QPainterPath>

#include <cmath>

using namespace iconkit;

namespace {

// The shaft and both head strokes meet at the same point, 5 px above the bottom. In a 16 px area
// the shaft runs from 2 to 11 and the base line lies at 14, which leaves a gap of 3 px.
void drawPlayerArrowDown(QPainter &p, const QRectF &a)
{
    p.setPen(stroke(kInk, 1.4));
    p.drawLine(QPointF(a.center().x(), a.top() + 2), QPointF(a.center().x(), a.bottom() - 5));
    p.drawLine(QPointF(a.center().x() - 4, a.bottom() - 9), QPointF(a.center().x(), a.bottom() - 5));
    p.drawLine(QPointF(a.center().x() + 4, a.bottom() - 9), QPointF(a.center().x(), a.bottom() - 5));
    p.drawLine(QPointF(a.left() + 2, a.bottom() - 2), QPointF(a.right() - 2, a.bottom() - 2));
}

// The picture is a clock face: a circle and two hands that start at its centre.
void drawPlayerHourglass(QPainter &p, const QRectF &a)
{
    p.setPen(stroke(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(a.adjusted(1.5, 1.5, -1.5, -1.5));
    p.drawLine(a.center(), QPointF(a.center().x(), a.top() + 4));
    p.drawLine(a.center(), QPointF(a.center().x() + 3, a.center().y() + 2));
}

// A curved arrow round "15", pointing back or forward.
void drawPlayerJump(QPainter &p, const QRectF &a, bool forward)
{
    const QRectF ring = centredSquare(a, 18);
    p.setPen(stroke(kInk, 1.6));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. Forward goes
    // from 120 by 300 to 420, which is 60; back goes from 60 by -300 to -240, which is 120. Both
    // leave the same gap at the top, so only the arrowhead shows the direction.
    p.drawArc(ring, forward ? 120 * 16 : 60 * 16, forward ? 300 * 16 : -300 * 16);
    const QPointF tip = forward ? QPointF(ring.center().x() + 4, ring.top()) : QPointF(ring.center().x() - 4, ring.top());
    // The head strokes trail behind the tip, to the left when it points right and to the right
    // when it points left.
    const qreal back = forward ? -3.5 : 3.5;
    p.drawLine(tip, tip + QPointF(back, -3));
    p.drawLine(tip, tip + QPointF(back, 3));
    QFont font;
    font.setPixelSize(7);
    font.setBold(true);
    p.setFont(font);
    // Text takes the pen's colour, so the label has the ring's ink.
    p.drawText(ring, Qt::AlignCenter, QStringLiteral("15"));
}

void drawPlayerPlay(QPainter &p, const QRectF &a)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(centredSquare(a, 24));
    // The corners average to a third of a pixel left of the centre, so the triangle looks centred
    // although it reaches 3 px left and 5 px right.
    QPainterPath triangle;
    triangle.moveTo(a.center() + QPointF(-3, -5));
    triangle.lineTo(a.center() + QPointF(5, 0));
    triangle.lineTo(a.center() + QPointF(-3, 5));
    triangle.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(triangle);
}

void drawPlayerPause(QPainter &p, const QRectF &a)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(centredSquare(a, 24));
    p.setBrush(Qt::white);
    // The bars cover -4 to -1.4 and 1.4 to 4 around the centre, so they are symmetric.
    p.drawRoundedRect(QRectF(a.center().x() - 4, a.center().y() - 5, 2.6, 10), 1, 1);
    p.drawRoundedRect(QRectF(a.center().x() + 1.4, a.center().y() - 5, 2.6, 10), 1, 1);
}

void drawPlayerSpeed(QPainter &p, const QRectF &a, const QString &text)
{
    p.setPen(stroke(kInk, 1.2));
    p.setBrush(Qt::NoBrush);
    // The insets are equal on opposite sides, so the text centred in the whole area is centred in
    // the frame too.
    p.drawRoundedRect(a.adjusted(2, 6, -2, -6), 4, 4);
    QFont font;
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.drawText(a, Qt::AlignCenter, text);
}

// One of eight frames of a ring of dots, the brightest one turning.
void drawPlayerSpinner(QPainter &p, const QRectF &a, int frame)
{
    p.setPen(Qt::NoPen);
    for (int dot = 0; dot < 8; ++dot) {
        const double angle = dot * M_PI / 4;
        // Sine for x and minus cosine for y put dot 0 at the top and number the dots clockwise,
        // since y grows downwards: dot 2 lands at (10, 0).
        const QPointF centre = a.center() + QPointF(10 * std::sin(angle), -10 * std::cos(angle));
        QColor colour = kInk;
        // Adding 8 keeps the remainder from going negative. In frame 3, dot 3 gives 0 and is
        // opaque, while dot 1 gives 6 and is faint.
        colour.setAlphaF(((dot - frame + 8) % 8) == 0 ? 1.0 : 0.3);
        p.setBrush(colour);
        p.drawEllipse(centre, 2.5, 2.5);
    }
}

Asset playerSpeed(const char *file, const char *text)
{
    const QString label = QString::fromLatin1(text);
    // The label is captured by copy, because the painter may run after this function has returned.
    return icon(file, 28, 28, [label](QPainter &p, const QRectF &a) { drawPlayerSpeed(p, a, label); });
}

const AssetTable playerIcons([] {
    return std::vector<Asset>{
            icon("ic_material_download_white_nor.png", 16, 16, drawPlayerArrowDown),
            icon("ic_material_waitcreate_white_nor.png", 16, 16, drawPlayerHourglass),
            icon("ic_material_back_15_white_nor.png", 28, 28, [](QPainter &p, const QRectF &a) { drawPlayerJump(p, a, false); }),
            icon("ic_material_front_15_white_nor.png", 28, 28, [](QPainter &p, const QRectF &a) { drawPlayerJump(p, a, true); }),
            icon("ic_material_play_white_nor.png", 28, 28, drawPlayerPlay),
            icon("ic_material_pause_white_nor.png", 28, 28, drawPlayerPause),
            playerSpeed("ic_material_set_025_black_nor.png", "0.25x"),
            playerSpeed("ic_material_set_050_black_nor.png", "0.5x"),
            playerSpeed("ic_material_set_075_black_nor.png", "0.75x"),
            playerSpeed("ic_material_set_100_black_nor.png", "1x"),
            playerSpeed("ic_material_set_125_black_nor.png", "1.25x"),
            playerSpeed("ic_material_set_150_black_nor.png", "1.5x"),
            playerSpeed("ic_material_set_200_black_nor.png", "2x"),
            gif("ic_material_downloading_white_nor.gif", 32, 32, 8, 100, drawPlayerSpinner),
    };
});

} // namespace
