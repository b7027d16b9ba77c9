#pragma once

// What the icon tables share: the palette, the asset type, the registry and the common glyphs.
// Each file in icons/ registers one table with a static AssetTable.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

namespace iconkit {

// Icons are drawn at twice their logical size.
constexpr int kScale = 2;

extern const QColor kInk;
extern const QColor kMuted;
extern const QColor kBlue;
extern const QColor kRed;
extern const QColor kPale;
extern const QColor kWhite;
extern const QColor kGrey;
extern const QColor kDim;

using Draw = std::function<void(QPainter &, const QRectF &)>;

// One file of the tree, by its path below Resources/image/ ("login/ic_eye.png"), and its bytes.
struct Asset
{
    QString file;
    std::function<QByteArray()> bytes;
};

// A drawn icon of a logical size; PNG, or ICO when the name ends in ".ico".
Asset icon(const char *file, int width, int height, Draw draw);

// An animated GIF (see GifWriter) of `frames` drawings at kScale, each shown delayMs.
using FrameDraw = std::function<void(QPainter &, const QRectF &, int frame)>;
Asset gif(const char *file, int width, int height, int frames, int delayMs, FrameDraw draw);

// The image of a drawing at kScale, and an image encoded in a Qt image format ("png").
QImage render(int width, int height, const Draw &draw);
QByteArray encode(const QImage &image, const QByteArray &format);

std::vector<Asset> &registry();

struct AssetTable
{
    explicit AssetTable(std::vector<Asset> (*make)());
};

QPen stroke(const QColor &colour, qreal width);
QRectF centredSquare(const QRectF &area, qreal s);
void drawDongle(QPainter &p, const QRectF &area, const QColor &colour);
void drawRecord(QPainter &p, const QRectF &area, const QColor &colour);
void drawGear(QPainter &p, const QRectF &area, const QColor &colour);
void drawCross(QPainter &p, const QRectF &area);
void drawTick(QPainter &p, const QRectF &box, const QColor &colour, qreal width);
void drawRing(QPainter &p, const QRectF &area, const QColor &colour);
void drawAppIcon(QPainter &p, const QRectF &area);
void drawMicrophone(QPainter &p, const QRectF &a, const QColor &colour, bool crossed);
void drawTranslate(QPainter &p, const QRectF &a, const QColor &colour);
void drawBars(QPainter &p, const QRectF &a, const QColor &colour);
void drawChevron(QPainter &p, const QRectF &a, const QColor &colour, bool down);
void drawFontSize(QPainter &p, const QRectF &a, const QColor &colour);
void drawAlpha(QPainter &p, const QRectF &a, const QColor &colour);
void drawSmallCross(QPainter &p, const QRectF &a, const QColor &colour);

} // namespace iconkit
