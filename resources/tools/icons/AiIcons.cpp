// The AI panels' icons and the generating animation (the copy glyph, ic_ai_copy.png, is the
// live recording table's).

#include "../ApngWriter.h"
#include "../IconKit.h"

#include <QPainterPath>
#include <QtMath>

using namespace iconkit;

namespace {

// In real pixels: the spinner is painted directly and does not pass through render, so kScale does
// not apply.
constexpr int kAiSpinnerSide = 40;
// Serves as the number of dots as well as frames, so the bright spot moves one dot per frame and
// the loop closes without a jump. At 80 ms each, a turn takes 960 ms.
constexpr int kAiSpinnerFrames = 12;
constexpr int kAiSpinnerDelayMs = 80;

// A sheet of paper with text lines and a spark in its corner.
void drawAiSummary(QPainter &p, const QRectF &a)
{
    const QRectF sheet(a.left() + 6, a.top() + 4, a.width() - 12, a.height() - 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(sheet, 4, 4);
    p.setPen(stroke(kWhite, 2));
    for (int i = 0; i < 3; ++i) {
        const qreal y = sheet.top() + 8 + i * 6;
        // The last line stops 5 units short of the others to leave room for the spark. In a
        // 32-unit area it ends at x 16, and the spark spans 17 to 25.
        p.drawLine(QPointF(sheet.left() + 5, y), QPointF(sheet.right() - (i == 2 ? 10 : 5), y));
    }
    QPainterPath spark;
    const QPointF c(sheet.right() - 5, sheet.bottom() - 5);
    spark.moveTo(c + QPointF(0, -4));
    // Using the centre as control point pulls each side inwards, which gives a four-pointed star
    // instead of a diamond.
    spark.quadTo(c, c + QPointF(4, 0));
    spark.quadTo(c, c + QPointF(0, 4));
    spark.quadTo(c, c + QPointF(-4, 0));
    spark.quadTo(c, c + QPointF(0, -4));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawPath(spark);
}

// A check list: three boxes, the first two ticked.
void drawAiTodo(QPainter &p, const QRectF &a)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(a.adjusted(5, 4, -5, -4), 4, 4);
    for (int i = 0; i < 3; ++i) {
        const QRectF box(a.left() + 9, a.top() + 8 + i * 6.5, 4.5, 4.5);
        p.setPen(stroke(kWhite, 1.2));
        p.setBrush(i < 2 ? kWhite : Qt::NoBrush);
        p.drawRoundedRect(box, 1, 1);
        p.setPen(stroke(kWhite, 2));
        p.drawLine(QPointF(box.right() + 3, box.center().y()), QPointF(a.right() - 9, box.center().y()));
    }
}

// A circular arrow.
void drawAiRetry(QPainter &p, const QRectF &a)
{
    const QRectF ring = a.adjusted(3, 3, -3, -3);
    p.setPen(stroke(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree, anticlockwise from three o'clock: the arc runs from
    // 60° to 340° and leaves an 80° gap on the right.
    p.drawArc(ring, 60 * 16, 280 * 16);
    // The arc's starting point at 60°, where the arrowhead goes. The sine is subtracted because y
    // grows downwards.
    const QPointF tip(ring.center().x() + ring.width() / 2 * qCos(qDegreesToRadians(60.0)),
                      ring.center().y() - ring.height() / 2 * qSin(qDegreesToRadians(60.0)));
    p.drawLine(tip, tip + QPointF(-3.2, -0.6));
    p.drawLine(tip, tip + QPointF(0.4, 3.2));
}

// A ring of dots whose bright spot goes round once per play.
QImage aiSpinnerFrame(int frame)
{
    QImage image(kAiSpinnerSide, kAiSpinnerSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre(kAiSpinnerSide / 2.0, kAiSpinnerSide / 2.0);
    for (int i = 0; i < kAiSpinnerFrames; ++i) {
        // Counts how many frames ago the dot was bright: in frame 3, dot 3 has age 0, dot 2 age 1
        // and dot 4 age 11. Adding the count first keeps the remainder from going negative.
        const int age = (frame - i + kAiSpinnerFrames) % kAiSpinnerFrames; // 0: the bright dot
        // Dot 0 is at the top because of the -90°, and with y growing downwards the dots follow
        // clockwise.
        const qreal angle = qDegreesToRadians(360.0 * i / kAiSpinnerFrames - 90.0);
        const QPointF at = centre + QPointF(qCos(angle), qSin(angle)) * 14.0;
        QColor colour = kBlue;
        // Opacity falls by 0.12 per step, from 1.0 to 0.16 at age 7, and stays at 0.15 from age 8
        // on.
        colour.setAlphaF(qMax(0.15, 1.0 - age * 0.12));
        p.setBrush(colour);
        const qreal r = age == 0 ? 3.2 : 2.4;
        p.drawEllipse(at, r, r);
    }
    return image;
}

const AssetTable aiIcons([] {
    return std::vector<Asset>{
        icon("ic_ai_summary.png", 32, 32, drawAiSummary),
        icon("ic_ai_todo.png", 32, 32, drawAiTodo),
        icon("ic_ai_retry.png", 16, 16, drawAiRetry),
        {QStringLiteral("a_ai_ing.png"),
         [] {
             // Frames are painted only when the asset's bytes are requested, not while the table
             // is being registered.
             QVector<QImage> frames;
             for (int i = 0; i < kAiSpinnerFrames; ++i)
                 frames.append(aiSpinnerFrame(i));
             return ApngWriter::encode(frames, kAiSpinnerDelayMs);
         }},
    };
});

} // namespace
