/*
 * Provides the drawing and encoding behind the icon tables. A static AssetTable moves its assets
 * into the shared registry before main runs, but each asset carries only a closure, so nothing is
 * painted until its bytes are asked for. That closure calls render, which paints at kScale through
 * a Draw function, and passes the image to encode or, for animations, to GifWriter. The glyph
 * functions work in logical units and set their own pen, so tables can combine them freely within
 * one drawing.
 */
#include "IconKit.h"

#include "GifWriter.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainterPath>

namespace iconkit {

// The extern declarations in the header give these constants external linkage; without them a
// const at namespace scope would be private to this file.
const QColor kInk(0x11, 0x11, 0x11);
const QColor kMuted(0x88, 0x88, 0x88);
const QColor kBlue(0x08, 0x6D, 0xE6);
const QColor kRed(0xDF, 0x3B, 0x3B);
const QColor kPale(0xBB, 0xBB, 0xBB);
const QColor kWhite(0xEE, 0xEE, 0xEE);
const QColor kGrey(0x99, 0x99, 0x99);
const QColor kDim(0x55, 0x55, 0x55);

std::vector<Asset> &registry()
{
    // Created on first use, so a table in another source file can register during static
    // initialisation whatever order the files are initialised in.
    static std::vector<Asset> assets;
    return assets;
}

AssetTable::AssetTable(std::vector<Asset> (*make)())
{
    // Tables are appended whole, in the order their static objects are constructed; names are not
    // checked for duplicates here.
    for (Asset &asset : make())
        registry().push_back(std::move(asset));
}

QImage render(int width, int height, const Draw &draw)
{
    // The image has kScale times as many pixels per side, so a 16 × 16 icon becomes 32 × 32. The
    // painter is scaled to match, and draw sees only the logical 16 × 16 area.
    QImage image(width * kScale, height * kScale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(kScale, kScale);
    draw(painter, QRectF(0, 0, width, height));
    return image;
}

QByteArray encode(const QImage &image, const QByteArray &format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // An empty result stands for failure, as when Qt has no writer for the format.
    if (!writer.write(image))
        return {};
    return bytes;
}

Asset icon(const char *file, int width, int height, Draw draw)
{
    const QString name = QString::fromLatin1(file);
    const QByteArray format = name.endsWith(QLatin1String(".ico")) ? QByteArrayLiteral("ico") : QByteArrayLiteral("png");
    // Everything is captured by value because the closure runs long after this call has returned.
    // Painting is thereby also put off until the application object exists.
    return {name, [width, height, draw, format] { return encode(render(width, height, draw), format); }};
}

Asset gif(const char *file, int width, int height, int frames, int delayMs, FrameDraw draw)
{
    // The inner lambda may hold draw by reference, since render uses it before returning; the
    // outer one outlives this call and needs its own copy.
    return {QString::fromLatin1(file), [width, height, frames, delayMs, draw] {
                QVector<QImage> images;
                for (int i = 0; i < frames; ++i)
                    images.append(render(width, height, [&draw, i](QPainter &p, const QRectF &a) { draw(p, a, i); }));
                return GifWriter::encode(images, delayMs);
            }};
}

// Round caps reach half the pen width past each end of a line, which the glyphs' margins have to
// allow for.
QPen stroke(const QColor &colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A square of side s centred in the area.
QRectF centredSquare(const QRectF &area, qreal s)
{
    return QRectF(area.center().x() - s / 2, area.center().y() - s / 2, s, s);
}

void drawDongle(QPainter &p, const QRectF &area, const QColor &colour)
{
    const QRectF box = centredSquare(area, 24);
    p.setPen(stroke(colour, 2));
    p.setBrush(Qt::NoBrush);
    // Within the 24-unit box the body covers x 6 to 18 and y 2 to 16. The two prongs start on its
    // lower edge and run down to 22.
    p.drawRoundedRect(box.adjusted(6, 2, -6, -8), 3, 3);
    p.drawLine(QPointF(box.center().x() - 3, box.bottom() - 8), QPointF(box.center().x() - 3, box.bottom() - 2));
    p.drawLine(QPointF(box.center().x() + 3, box.bottom() - 8), QPointF(box.center().x() + 3, box.bottom() - 2));
}

void drawRecord(QPainter &p, const QRectF &area, const QColor &colour)
{
    const QRectF box = centredSquare(area, 24);
    p.setPen(stroke(colour, 2));
    p.setBrush(Qt::NoBrush);
    // The radius of 4 is half the width, which makes both ends full half circles.
    p.drawRoundedRect(QRectF(box.center().x() - 4, box.top() + 2, 8, 13), 4, 4);
    QPainterPath cup;
    cup.moveTo(box.center().x() - 8, box.top() + 10);
    // The control points lie at 20, but the curve goes only three quarters of the way from 10
    // towards them. It bottoms out at 17.5, where the stem below picks up.
    cup.cubicTo(box.center().x() - 8, box.top() + 20, box.center().x() + 8, box.top() + 20, box.center().x() + 8,
                box.top() + 10);
    p.drawPath(cup);
    p.drawLine(QPointF(box.center().x(), box.top() + 18), QPointF(box.center().x(), box.bottom() - 2));
}

void drawGear(QPainter &p, const QRectF &area, const QColor &colour)
{
    const QRectF box = centredSquare(area, 24);
    p.setPen(stroke(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centredSquare(box, 14));
    p.drawEllipse(centredSquare(box, 5));
    for (int i = 0; i < 8; ++i) {
        // Each tooth is drawn upwards from the centre, from radius 7 on the outer circle to radius
        // 10. Save and restore keep the turns from adding up, so tooth i stands at exactly 45 × i
        // degrees.
        p.save();
        p.translate(box.center());
        p.rotate(45.0 * i);
        p.drawLine(QPointF(0, -7), QPointF(0, -10));
        p.restore();
    }
}

void drawCross(QPainter &p, const QRectF &area)
{
    const QRectF box = centredSquare(area, 12);
    p.setPen(stroke(kInk, 1.6));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

void drawTick(QPainter &p, const QRectF &box, const QColor &colour, qreal width)
{
    QPainterPath tick;
    // The points are fractions of the box, so the tick scales with it; in a 16-unit box they are
    // about (3.2, 8.3), (6.7, 11.5) and (12.8, 4.8). The pen width does not scale and is the
    // caller's choice.
    tick.moveTo(box.left() + box.width() * 0.2, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
    tick.lineTo(box.left() + box.width() * 0.8, box.top() + box.height() * 0.3);
    p.setPen(stroke(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void drawRing(QPainter &p, const QRectF &area, const QColor &colour)
{
    p.setPen(stroke(colour, area.height() * 0.16));
    p.setBrush(Qt::NoBrush);
    const qreal s = area.height() * 0.7;
    const QRectF ring = centredSquare(area, s);
    p.drawEllipse(ring);
    // Starts inside the ring, crosses it at about 0.35 s from the centre on each axis and ends at
    // 0.5 s, the corner of the enclosing square.
    p.drawLine(ring.center() + QPointF(s * 0.15, s * 0.15), ring.bottomRight());
}

void drawAppIcon(QPainter &p, const QRectF &area)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(area.adjusted(1, 1, -1, -1), area.width() * 0.22, area.width() * 0.22);
    // Insets of 18% on each side leave the ring 64% of the area. For a side of 100 that is 64,
    // giving a ring 44.8 across with a pen of about 10.
    drawRing(p, area.adjusted(area.width() * 0.18, area.height() * 0.18, -area.width() * 0.18, -area.height() * 0.18),
             Qt::white);
}

// A microphone, crossed out when muted.
void drawMicrophone(QPainter &p, const QRectF &a, const QColor &colour, bool crossed)
{
    p.setPen(stroke(colour, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(a.center().x() - 2.5, a.top() + 2, 5, 8), 2.5, 2.5);
    QPainterPath cup;
    cup.moveTo(a.center().x() - 5, a.top() + 7);
    // As in drawRecord, the curve covers three quarters of the way to its control points, reaching
    // 11.5, just above the start of the stem at 12.
    cup.cubicTo(a.center().x() - 5, a.top() + 13, a.center().x() + 5, a.top() + 13, a.center().x() + 5, a.top() + 7);
    p.drawPath(cup);
    p.drawLine(QPointF(a.center().x(), a.top() + 12), QPointF(a.center().x(), a.bottom() - 1.5));
    if (crossed) {
        p.setPen(stroke(kRed, 1.6));
        p.drawLine(QPointF(a.left() + 2, a.top() + 2), QPointF(a.right() - 2, a.bottom() - 2));
    }
}

// Two overlapping speech boxes: source and translation.
void drawTranslate(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    // The boxes span 1.5 to 9.5 and 6.5 to 14.5, so they overlap by 3 units; with no brush both
    // outlines stay visible there.
    p.drawRoundedRect(QRectF(a.left() + 1.5, a.top() + 1.5, 8, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(a.left() + 6.5, a.top() + 6.5, 8, 8), 1.5, 1.5);
}

// Three rising bars: speech recognition.
void drawBars(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.6));
    for (int i = 0; i < 3; ++i) {
        // The bars stand at x 4, 8 and 12 with heights 4, 7 and 10 on a common base line.
        const qreal x = a.left() + 4 + i * 4;
        const qreal h = 4 + i * 3;
        p.drawLine(QPointF(x, a.bottom() - 3), QPointF(x, a.bottom() - 3 - h));
    }
}

void drawChevron(QPainter &p, const QRectF &a, const QColor &colour, bool down)
{
    QPainterPath path;
    if (down) {
        path.moveTo(a.left() + a.width() * 0.2, a.top() + a.height() * 0.35);
        path.lineTo(a.center().x(), a.top() + a.height() * 0.65);
        path.lineTo(a.right() - a.width() * 0.2, a.top() + a.height() * 0.35);
    } else {
        // When not pointing down, the chevron points left, with its tip at 35% of the width.
        path.moveTo(a.left() + a.width() * 0.6, a.top() + a.height() * 0.25);
        path.lineTo(a.left() + a.width() * 0.35, a.center().y());
        path.lineTo(a.left() + a.width() * 0.6, a.bottom() - a.height() * 0.25);
    }
    p.setPen(stroke(colour, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The letter-size glyph: a large and a small "A" shape.
void drawFontSize(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.drawLine(QPointF(a.left() + 1.5, a.bottom() - 2), QPointF(a.left() + 5.5, a.top() + 2));
    p.drawLine(QPointF(a.left() + 5.5, a.top() + 2), QPointF(a.left() + 9.5, a.bottom() - 2));
    // Offsets are meant for an area 16 units high, where the legs pass x 3.2 and 7.8 at this
    // height, so the bar ends on them.
    p.drawLine(QPointF(a.left() + 3.2, a.top() + 9), QPointF(a.left() + 7.8, a.top() + 9));
    p.drawLine(QPointF(a.left() + 10, a.bottom() - 2), QPointF(a.left() + 12.5, a.top() + 7));
    p.drawLine(QPointF(a.left() + 12.5, a.top() + 7), QPointF(a.right() - 1, a.bottom() - 2));
}

// A half-filled circle: transparency.
void drawAlpha(QPainter &p, const QRectF &a, const QColor &colour)
{
    const QRectF circle = a.adjusted(2, 2, -2, -2);
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle);
    QPainterPath half;
    half.moveTo(circle.center());
    // Qt measures angles anticlockwise from three o'clock, so this runs from the top round the
    // left side to the bottom and fills the left half.
    half.arcTo(circle, 90, 180);
    half.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(half);
}

void drawSmallCross(QPainter &p, const QRectF &a, const QColor &colour)
{
    // The box follows the area's width, but the pen stays at 1.4 whatever the size.
    const QRectF box = centredSquare(a, a.width() * 0.4);
    p.setPen(stroke(colour, 1.4));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

} // namespace iconkit
