// The account entry page's icons: the word mark, the phone and e-mail glyphs of the entries,
// the calling-code arrow, and the four sign-in method buttons (a plain glyph or letter on a
// disc each, no provider's mark).

#include "../IconKit.h"

#include <QFont>
#include <QPainterPath>

using namespace iconkit;

namespace {

// Sizes are fractions of the box, so one glyph serves both the 16 unit entry icon and the 18 unit
// square inside a button. The line width is passed separately because it does not scale with the
// box.
void drawLoginEntryHandset(QPainter &p, const QRectF &box, const QColor &colour, qreal width)
{
    p.setPen(stroke(colour, width));
    p.setBrush(Qt::NoBrush);
    // The side margins are 0.28 each and the upper and lower ones 0.1 each, which centres the
    // body. A 16 unit box gives a body 7.04 wide and 12.8 high, with the short line below at y
    // 12.6.
    const QRectF body(box.left() + box.width() * 0.28, box.top() + box.height() * 0.1, box.width() * 0.44,
                      box.height() * 0.8);
    p.drawRoundedRect(body, box.width() * 0.08, box.width() * 0.08);
    const qreal y = body.bottom() - body.height() * 0.14;
    p.drawLine(QPointF(body.center().x() - body.width() * 0.15, y), QPointF(body.center().x() + body.width() * 0.15, y));
}

// Scales with the box like the handset, and likewise sets its own pen and brush, so it can follow
// a disc that left a white brush behind.
void drawLoginEntryEnvelope(QPainter &p, const QRectF &box, const QColor &colour, qreal width)
{
    p.setPen(stroke(colour, width));
    p.setBrush(Qt::NoBrush);
    const QRectF body(box.left() + box.width() * 0.1, box.top() + box.height() * 0.22, box.width() * 0.8,
                      box.height() * 0.56);
    p.drawRoundedRect(body, box.width() * 0.06, box.width() * 0.06);
    QPainterPath flap;
    // The flap starts a little inside the body's corners, since the rounding cuts the sharp corner
    // away. On a 16 unit box it runs from (2.24, 4.16) down to (8, 8) and up to (13.76, 4.16). The
    // path stays open, so no line joins its upper ends.
    flap.moveTo(body.topLeft() + QPointF(box.width() * 0.04, box.width() * 0.04));
    flap.lineTo(body.center().x(), body.center().y());
    flap.lineTo(body.topRight() + QPointF(-box.width() * 0.04, box.width() * 0.04));
    p.drawPath(flap);
}

// A method button: a pale disc with a glyph or a letter.
void drawLoginEntryDisc(QPainter &p, const QRectF &a)
{
    // Insetting by half the pen width keeps the whole 1 unit outline inside the box. The disc is
    // filled, so it has to be painted before the glyph it carries.
    p.setPen(stroke(kPale, 1));
    p.setBrush(kWhite);
    p.drawEllipse(a.adjusted(0.5, 0.5, -0.5, -0.5));
}

// Disc first, then the letter in the same box; the text alignment does the centring.
void drawLoginEntryLetter(QPainter &p, const QRectF &a, const QString &letter)
{
    drawLoginEntryDisc(p, a);
    QFont font = p.font();
    // A 36 unit button gives 18 pixel letters. The cast truncates, and a box less than 2 high
    // would give 0, a size Qt rejects.
    font.setPixelSize(int(a.height() * 0.5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(a, Qt::AlignCenter, letter);
}

// The same two glyph helpers serve the muted 16 unit entry icons and the darker, slightly thicker
// ones on the round buttons.
const AssetTable loginEntryIcons([] {
    return std::vector<Asset>{
            icon("ic_hor_slogon.png", 120, 20,
                 [](QPainter &p, const QRectF &a) {
                     p.setPen(Qt::NoPen);
                     p.setBrush(kBlue);
                     // On the 120 by 20 box the disc covers x 1 to 17, and the text starts at 22,
                     // the height plus 2, leaving a gap of 5.
                     p.drawEllipse(QRectF(a.left() + 1, a.top() + 2, a.height() - 4, a.height() - 4));
                     QFont font = p.font();
                     font.setPixelSize(16);
                     font.setBold(true);
                     p.setFont(font);
                     p.setPen(kInk);
                     p.drawText(a.adjusted(a.height() + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                QStringLiteral("nerbo"));
                 }),
            icon("ic_login_phone.png", 16, 16,
                 [](QPainter &p, const QRectF &a) { drawLoginEntryHandset(p, a, kMuted, 1.3); }),
            icon("login/login_email.png", 16, 16,
                 [](QPainter &p, const QRectF &a) { drawLoginEntryEnvelope(p, a, kMuted, 1.3); }),
            icon("login/login_arrow_down_nor.png", 16, 16,
                 [](QPainter &p, const QRectF &a) { drawChevron(p, a, kMuted, true); }),
            icon("login/login_phone.png", 36, 36,
                 [](QPainter &p, const QRectF &a) {
                     drawLoginEntryDisc(p, a);
                     // Half of the 36 unit button, which leaves 9 units around the glyph's square.
                     drawLoginEntryHandset(p, centredSquare(a, 18), kInk, 1.5);
                 }),
            icon("login/login_emial.png", 36, 36,
                 [](QPainter &p, const QRectF &a) {
                     drawLoginEntryDisc(p, a);
                     drawLoginEntryEnvelope(p, centredSquare(a, 18), kInk, 1.5);
                 }),
            icon("login/login_google.png", 36, 36,
                 [](QPainter &p, const QRectF &a) { drawLoginEntryLetter(p, a, QStringLiteral("G")); }),
            icon("login/login_appleId.png", 36, 36,
                 [](QPainter &p, const QRectF &a) { drawLoginEntryLetter(p, a, QStringLiteral("A")); }),
    };
});

} // namespace
