// The dongle and earbud settings: paired-device pictures, row buttons, the info headings.

#include "../IconKit.h"

#include <QFont>

using namespace iconkit;

namespace {

// An earbud-like badge with the kind's first letters; a green dot when connected.
void drawPairKind(QPainter &p, const QRectF &a, const QString &letters, bool connected)
{
    // The badge, its letters and the dot all use this square, so the dot follows the badge if its
    // size changes.
    const QRectF badge = centredSquare(a, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(badge);
    p.setPen(kInk);
    QFont font;
    // A pixel size keeps the letters the same height whatever the screen's resolution; two
    // characters such as "T2" have to fit across the 28 wide badge.
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(badge, Qt::AlignCenter, letters);
    if (connected) {
        // The ink pen is still set from the letters and would put a dark outline round the dot.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0xB8, 0x5C));
        // The dot is 8 wide but starts 9 in from the right and bottom, so it stops 1 short of the
        // badge's bounding square. It comes last and therefore lies over both badge and letters.
        p.drawEllipse(QRectF(badge.right() - 9, badge.bottom() - 9, 8, 8));
    }
}

void drawPairConnect(QPainter &p, const QRectF &a)
{
    p.setPen(stroke(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    // In the 16 by 18 picture the shaft runs from x 3 to 13 at y 9. The two head strokes start at
    // (9, 5) and (9, 13) and end at the same tip (13, 9), so moving the tip means changing three
    // lines.
    p.drawLine(QPointF(a.left() + 3, a.center().y()), QPointF(a.right() - 3, a.center().y()));
    p.drawLine(QPointF(a.right() - 7, a.center().y() - 4), QPointF(a.right() - 3, a.center().y()));
    p.drawLine(QPointF(a.right() - 7, a.center().y() + 4), QPointF(a.right() - 3, a.center().y()));
}

// The insets are fixed pixels while the body takes what is left, so the area must be more than 8
// wide and 7 high. At 16 by 16 the lid lies at y 4 and the body is 8 by 9, from (4, 5) to (12,
// 14).
void drawPairBin(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(a.left() + 2.5, a.top() + 4), QPointF(a.right() - 2.5, a.top() + 4));
    p.drawLine(QPointF(a.center().x() - 2, a.top() + 2), QPointF(a.center().x() + 2, a.top() + 2));
    p.drawRoundedRect(QRectF(a.left() + 4, a.top() + 5, a.width() - 8, a.height() - 7), 1.5, 1.5);
}

void drawHeadInfo(QPainter &p, const QRectF &a, const QString &text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(a.adjusted(1, 1, -1, -1), 8, 8);
    // Text takes its colour from the pen, which was switched off for the plate, so it has to be
    // set again before drawText.
    p.setPen(kDim);
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(a, Qt::AlignCenter, text);
}

// A dongle with its light: steady, or blinking (two short strokes beside it).
void drawLightRow(QPainter &p, const QRectF &a, const QColor &colour, bool blinking)
{
    p.setPen(stroke(kPale, 1.2));
    p.setBrush(Qt::NoBrush);
    // The body is placed from the top and the light from the middle line. The two agree at the
    // height of 26 used below: the body runs from y 7 to 19 and its middle is 13, where the light
    // sits.
    p.drawRoundedRect(QRectF(a.left() + 4, a.top() + 7, 30, 12), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QPointF(a.left() + 26, a.center().y()), 3, 3);
    // The strokes span x 38 to 42, clear of the body's right edge at 34, and take the light's own
    // colour.
    if (blinking) {
        p.setPen(stroke(colour, 1.2));
        p.drawLine(QPointF(a.left() + 38, a.center().y() - 4), QPointF(a.left() + 42, a.center().y() - 6));
        p.drawLine(QPointF(a.left() + 38, a.center().y() + 4), QPointF(a.left() + 42, a.center().y() + 6));
    }
}

// Plain certification badges: rounded boxes with short marks.
void drawCertification(QPainter &p, const QRectF &a)
{
    const char *const marks[] = {"CE", "FCC", "RoHS", "UKCA"};
    QFont font;
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    for (int i = 0; i < 4; ++i) {
        // Boxes are 76 wide and step by 86, leaving gaps of 10. The fourth starts at 8 + 3 * 86 =
        // 266 and ends at 342, so this layout relies on the 352 by 124 picture it is registered
        // with; a fifth box would not fit.
        const QRectF box(a.left() + 8 + i * 86, a.top() + 32, 76, 60);
        // This pen draws the outline and also colours the mark written inside it.
        p.setPen(stroke(kDim, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 8, 8);
        p.drawText(box, Qt::AlignCenter, QString::fromLatin1(marks[i]));
    }
}

// Makes two pictures for each kind, plain and connected, 16 in total. A new kind needs just one
// more row in the table.
std::vector<Asset> pairKinds()
{
    const struct { const char *kind; const char *letters; } kinds[] = {
            {"other", "?"}, {"toskbuds", "T"}, {"ostin", "O"}, {"ferro", "F"},
            {"marro", "M"}, {"toskbuds2", "T2"}, {"ostin2", "O2"}, {"ferro2", "F2"}};
    std::vector<Asset> out;
    for (const auto &k : kinds) {
        const QString letters = QString::fromLatin1(k.letters);
        for (bool connected : {false, true}) {
            // Starting from a QByteArray makes each + join text, where two plain literals could
            // not be added. The row "ostin2" gives ic_device_pair_ostin2.png and
            // ic_device_pair_ostin2_connected.png.
            const QByteArray name = QByteArray("ic_device_pair_") + k.kind + (connected ? "_connected" : "") + ".png";
            // The letters and the flag are captured by value, so the drawing code does not depend
            // on variables that end with the loop. The pointer from constData() is valid just as
            // long as name lives, to the end of this pass.
            out.push_back(icon(name.constData(), 32, 32, [letters, connected](QPainter &p, const QRectF &a) {
                drawPairKind(p, a, letters, connected);
            }));
        }
    }
    return out;
}

// The list is built by a lambda handed to the table's constructor. Nothing else in the file reads
// the variable, so adding a picture means pushing it here, before the return.
const AssetTable deviceSettingsIcons([] {
    std::vector<Asset> assets = pairKinds();
    assets.push_back(icon("ic_device_connect.png", 16, 18, drawPairConnect));
    assets.push_back(icon("ic_device_pair_delete.png", 16, 16, [](QPainter &p, const QRectF &a) { drawPairBin(p, a, kInk); }));
    // drawPairBin gets a 16 square inside the 24 picture, so its fixed insets give the same bin as
    // in ic_device_pair_delete.png, with a margin around it.
    assets.push_back(icon("ic_device_delete.png", 24, 24, [](QPainter &p, const QRectF &a) { drawPairBin(p, centredSquare(a, 16), kInk); }));
    assets.push_back(icon("ic_device_disconnect.png", 24, 24, [](QPainter &p, const QRectF &a) {
        p.setPen(stroke(kInk, 1.4));
        const QRectF box = centredSquare(a, 12);
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
    }));
    assets.push_back(icon("ic_arrow_down_nor_16.png", 16, 16, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kDim, true); }));
    assets.push_back(icon("ic_arrow_down_sel_16.png", 16, 16, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kWhite, true); }));
    // Names and colours are matched by index, so both arrays must keep the same order and length,
    // and the loop bound of 5 must change with them.
    const char *const lightRows[] = {"light_row_1_1.png", "light_row_2_1.png", "light_row_1_3.png", "light_row_2_3.png", "light_off.png"};
    const QColor lightColours[] = {kBlue, QColor(0x2E, 0xB8, 0x5C), kRed, kBlue, kPale};
    for (int i = 0; i < 5; ++i) {
        const QColor colour = lightColours[i];
        // Blinking has to be told by index, since rows 0 and 3 are both blue: light_row_1_1.png is
        // steady and light_row_2_3.png blinks.
        const bool blinking = i == 3;
        const QByteArray name = QByteArray("deviceView/") + lightRows[i];
        assets.push_back(icon(name.constData(), 52, 26, [colour, blinking](QPainter &p, const QRectF &a) { drawLightRow(p, a, colour, blinking); }));
    }
    assets.push_back(icon("deviceView/arrow_down.png", 12, 12, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kDim, true); }));
    assets.push_back(icon("deviceView/certificationInformation.png", 352, 124, drawCertification));
    assets.push_back(icon("deviceView/headInfo_device_sn.png", 32, 32,
                          [](QPainter &p, const QRectF &a) { drawHeadInfo(p, a, QStringLiteral("SN")); }));
    assets.push_back(icon("deviceView/headInfo_device_version.png", 32, 32,
                          [](QPainter &p, const QRectF &a) { drawHeadInfo(p, a, QStringLiteral("V")); }));
    return assets;
});

} // namespace
