// The sign-in pages' icons: back arrow, lock, eyes, statement check boxes, and a plain
// badge per country of the country list (its two-letter code on a tinted square), named
// after the country's English name.

#include "../IconKit.h"

#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainterPath>
#include <QSet>

#include <cstdio>
#include <cstdlib>

using namespace iconkit;

namespace {

// One upper curve serves both states: its control point lies above the corners for an open eye and
// below them for a closed one. The eye is laid out in a 16 unit square, so a 24 unit icon keeps a
// margin of 4.
void drawLoginEye(QPainter &p, const QRectF &a, bool open)
{
    const QRectF box = centredSquare(a, 16);
    p.setPen(stroke(kMuted, 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath lid;
    lid.moveTo(box.left() + 1, box.center().y());
    // A quadratic curve reaches only halfway to its control point. With the corners at y 8, a
    // control at 1 lifts the open lid to 4.5, while a control at 12 lets the closed lid sag to 10.
    lid.quadTo(box.center().x(), box.top() + (open ? 1 : 12), box.right() - 1, box.center().y());
    if (open)
        lid.quadTo(box.center().x(), box.bottom() - 1, box.left() + 1, box.center().y());
    p.drawPath(lid);
    if (open) {
        // The 1.4 pen is still set and adds 0.7 on each side, so the pupil comes out about 5.9
        // wide.
        p.setBrush(kMuted);
        p.drawEllipse(centredSquare(box, 4.5));
        return;
    }
    // Lashes below the closed lid.
    for (const qreal x : {0.25, 0.5, 0.75}) {
        // The lashes stand at x 4, 8 and 12 of the square. The term (x - 0.5) * 3 shifts their
        // lower ends by -0.75, 0 and 0.75, so they fan outwards.
        const qreal px = box.left() + box.width() * x;
        p.drawLine(QPointF(px, box.center().y() + 3.2), QPointF(px + (x - 0.5) * 3, box.center().y() + 5.5));
    }
}

void drawLoginBadge(QPainter &p, const QRectF &a, const QColor &fill, const QString &text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(a.adjusted(1, 3, -1, -3), 3, 3);
    // Empty text leaves a plain badge, which is how the placeholder icon is made; a country
    // without a code ends here too.
    if (text.isEmpty())
        return;
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(a, Qt::AlignCenter, text);
}

// A tint of its own for each code, from a small fixed palette.
QColor loginBadgeColour(const QString &code)
{
    // Seven tints serve all codes, so different countries can share one. Adding or removing an
    // entry changes the modulus below and recolours many badges.
    static const QColor palette[] = {QColor(0x08, 0x6D, 0xE6), QColor(0xDF, 0x3B, 0x3B), QColor(0x2E, 0x9E, 0x5B),
                                     QColor(0xE0, 0x8A, 0x1E), QColor(0x7A, 0x4F, 0xC9), QColor(0x1F, 0x8A, 0x99),
                                     QColor(0x55, 0x55, 0x55)};
    // A plain polynomial sum gives a code the same tint on every run, and unsigned overflow just
    // wraps. For "US", 85 * 31 + 83 = 2718, and 2718 % 7 = 2 picks the third entry. An empty code
    // sums to 0 and takes the first.
    uint sum = 0;
    for (const QChar c : code)
        sum = sum * 31 + c.unicode();
    return palette[sum % (sizeof(palette) / sizeof(palette[0]))];
}

// Only the file name is built here; drawing and encoding wait until the returned function is
// called. Both lambdas therefore copy the code, as the reference passed in may be gone by then.
Asset loginFlag(const QString &name, const QString &code)
{
    const QString file = QStringLiteral("flagIcon/%1.png").arg(name);
    return {file, [code] {
                return encode(render(24, 24, [code](QPainter &p, const QRectF &a) {
                                  drawLoginBadge(p, a, loginBadgeColour(code), code);
                              }),
                              "png");
            }};
}

// One badge per English name of the country list; the list is read when the generator starts.
void addLoginFlags(std::vector<Asset> &assets)
{
    // The path is a macro set at build time and must expand to a string literal, since
    // QStringLiteral accepts nothing else.
    QFile file(QStringLiteral(NERBO_COUNTRY_CODE_JSON));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "reading the country list %s failed: %s\n", NERBO_COUNTRY_CODE_JSON,
                     qPrintable(file.errorString()));
        // A missing list ends the whole program with status 1, so no icon set is made without the
        // country badges.
        std::exit(1);
    }
    QJsonParseError error{};
    // A document that failed to parse yields an empty object here, so testing the error on the
    // next line is early enough. Valid JSON of another shape passes the test and adds no country.
    const QJsonObject lists = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError) {
        std::fprintf(stderr, "parsing the country list failed: %s\n", qPrintable(error.errorString()));
        std::exit(1);
    }
    // Shared by both lists, so a country found in each gets one badge, with the code from its
    // first appearance. A missing or non-text name reads as empty and is skipped.
    QSet<QString> names;
    for (const char *key : {"commonlyArray", "allArray"}) {
        for (const QJsonValue &value : lists.value(QLatin1String(key)).toArray()) {
            const QJsonObject country = value.toObject();
            const QString name = country.value(QLatin1String("country_name_en")).toString();
            if (name.isEmpty() || names.contains(name))
                continue;
            names.insert(name);
            assets.push_back(loginFlag(name, country.value(QLatin1String("ab")).toString()));
        }
    }
    // Added whatever the list holds, as a pale badge without text.
    assets.push_back({QStringLiteral("flagIcon/empty.png"), [] {
                          return encode(render(24, 24, [](QPainter &p, const QRectF &a) {
                                            drawLoginBadge(p, a, kPale, QString());
                                        }),
                                        "png");
                      }});
}

// The vector is built in two steps because the number of badges is known only once the country
// list has been read.
const AssetTable loginIcons([] {
    std::vector<Asset> assets{
            icon("login/login_back.png", 16, 16, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kInk, false); }),
            icon("login/login_password.png", 16, 16,
                 [](QPainter &p, const QRectF &a) {
                     p.setPen(stroke(kMuted, 1.4));
                     p.setBrush(Qt::NoBrush);
                     // Qt counts arc angles in sixteenths of a degree, counterclockwise from three
                     // o'clock, so 0 to 180 * 16 is the upper half. It ends at y 5.5, where the
                     // two short legs take over down to the body at y 7.
                     p.drawArc(QRectF(a.left() + 4.5, a.top() + 1.5, 7, 8), 0, 180 * 16);
                     p.drawLine(QPointF(a.left() + 4.5, a.top() + 5.5), QPointF(a.left() + 4.5, a.top() + 7));
                     p.drawLine(QPointF(a.left() + 11.5, a.top() + 5.5), QPointF(a.left() + 11.5, a.top() + 7));
                     p.setPen(Qt::NoPen);
                     p.setBrush(kMuted);
                     p.drawRoundedRect(QRectF(a.left() + 2.5, a.top() + 7, 11, 8), 2, 2);
                 }),
            icon("login/eyes_close.png", 24, 24, [](QPainter &p, const QRectF &a) { drawLoginEye(p, a, false); }),
            icon("login/eyes_open.png", 24, 24, [](QPainter &p, const QRectF &a) { drawLoginEye(p, a, true); }),
            icon("ic_check_nor.png", 20, 20,
                 [](QPainter &p, const QRectF &a) {
                     p.setPen(stroke(kPale, 1.2));
                     p.setBrush(Qt::NoBrush);
                     p.drawRoundedRect(a.adjusted(2, 2, -2, -2), 4, 4);
                 }),
            icon("ic_check_sel.png", 20, 20,
                 [](QPainter &p, const QRectF &a) {
                     // Without a pen the box is inset by 1.5 and comes out 17 wide. The unticked
                     // one, inset by 2 with a 1.2 stroke, measures 17.2, so the two look the same
                     // size when they swap.
                     p.setPen(Qt::NoPen);
                     p.setBrush(kBlue);
                     p.drawRoundedRect(a.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
                     drawTick(p, a, Qt::white, 1.8);
                 }),
    };
    addLoginFlags(assets);
    return assets;
});

} // namespace
