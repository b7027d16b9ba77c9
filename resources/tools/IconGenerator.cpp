// Draws the program's icons as simple glyphs at twice their on-screen size and writes
// them as PNG (and ICO where a window icon needs one).
//   nerbo_icongen <output folder>
// The folder receives every file of the table below; an existing file is overwritten.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cstdio>
#include <functional>

namespace {

constexpr int kScale = 2;

const QColor kInk(0x11, 0x11, 0x11);
const QColor kMuted(0x88, 0x88, 0x88);
const QColor kBlue(0x08, 0x6D, 0xE6);
const QColor kRed(0xDF, 0x3B, 0x3B);
const QColor kPale(0xBB, 0xBB, 0xBB);

using Draw = std::function<void(QPainter &, const QRectF &)>;

struct Icon
{
    const char *file;
    int width; // logical size; the file is kScale times larger
    int height;
    Draw draw;
};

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
    p.drawRoundedRect(box.adjusted(6, 2, -6, -8), 3, 3);
    p.drawLine(QPointF(box.center().x() - 3, box.bottom() - 8), QPointF(box.center().x() - 3, box.bottom() - 2));
    p.drawLine(QPointF(box.center().x() + 3, box.bottom() - 8), QPointF(box.center().x() + 3, box.bottom() - 2));
}

void drawRecord(QPainter &p, const QRectF &area, const QColor &colour)
{
    const QRectF box = centredSquare(area, 24);
    p.setPen(stroke(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(box.center().x() - 4, box.top() + 2, 8, 13), 4, 4);
    QPainterPath cup;
    cup.moveTo(box.center().x() - 8, box.top() + 10);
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
    p.drawLine(ring.center() + QPointF(s * 0.15, s * 0.15), ring.bottomRight());
}

void drawAppIcon(QPainter &p, const QRectF &area)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(area.adjusted(1, 1, -1, -1), area.width() * 0.22, area.width() * 0.22);
    drawRing(p, area.adjusted(area.width() * 0.18, area.height() * 0.18, -area.width() * 0.18, -area.height() * 0.18),
             Qt::white);
}


const QColor kWhite(0xEE, 0xEE, 0xEE);
const QColor kGrey(0x99, 0x99, 0x99);
const QColor kDim(0x55, 0x55, 0x55);

// A microphone, crossed out when muted.
void drawMicrophone(QPainter &p, const QRectF &a, const QColor &colour, bool crossed)
{
    p.setPen(stroke(colour, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(a.center().x() - 2.5, a.top() + 2, 5, 8), 2.5, 2.5);
    QPainterPath cup;
    cup.moveTo(a.center().x() - 5, a.top() + 7);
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
    p.drawRoundedRect(QRectF(a.left() + 1.5, a.top() + 1.5, 8, 8), 1.5, 1.5);
    p.drawRoundedRect(QRectF(a.left() + 6.5, a.top() + 6.5, 8, 8), 1.5, 1.5);
}

// Three rising bars: speech recognition.
void drawBars(QPainter &p, const QRectF &a, const QColor &colour)
{
    p.setPen(stroke(colour, 1.6));
    for (int i = 0; i < 3; ++i) {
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
    half.arcTo(circle, 90, 180);
    half.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(half);
}

void drawSmallCross(QPainter &p, const QRectF &a, const QColor &colour)
{
    const QRectF box = centredSquare(a, a.width() * 0.4);
    p.setPen(stroke(colour, 1.4));
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

const Icon kIcons[] = {
    {"ic_title.png", 32, 32, drawAppIcon},
    {"ic_title.ico", 32, 32, drawAppIcon},
    {"ic_logo.png", 28, 19,
     [](QPainter &p, const QRectF &a) {
         drawRing(p, QRectF(a.left(), a.top(), a.height(), a.height()), kInk);
         p.setPen(Qt::NoPen);
         p.setBrush(kBlue);
         p.drawRoundedRect(QRectF(a.left() + a.height() + 2, a.top() + 5, a.width() - a.height() - 2, a.height() - 10), 2, 2);
     }},
    {"ic_side.png", 16, 52,
     [](QPainter &p, const QRectF &a) {
         p.setPen(Qt::NoPen);
         p.setBrush(kBlue);
         p.drawRoundedRect(QRectF(a.left(), a.top() + 14, 4, a.height() - 28), 2, 2);
     }},
    {"ic_tab_setting_update_n.png", 8, 8,
     [](QPainter &p, const QRectF &a) {
         p.setPen(Qt::NoPen);
         p.setBrush(kRed);
         p.drawEllipse(a);
     }},
    {"ic_tab_device_s.png", 64, 52, [](QPainter &p, const QRectF &a) { drawDongle(p, a, kInk); }},
    {"ic_tab_device_n.png", 64, 52, [](QPainter &p, const QRectF &a) { drawDongle(p, a, kMuted); }},
    {"ic_tab_record_s.png", 64, 52, [](QPainter &p, const QRectF &a) { drawRecord(p, a, kInk); }},
    {"ic_tab_record_n.png", 64, 52, [](QPainter &p, const QRectF &a) { drawRecord(p, a, kMuted); }},
    {"ic_tab_setting_s.png", 64, 52, [](QPainter &p, const QRectF &a) { drawGear(p, a, kInk); }},
    {"ic_tab_setting_n.png", 64, 52, [](QPainter &p, const QRectF &a) { drawGear(p, a, kMuted); }},
    {"ic_close_dialog.png", 32, 32, [](QPainter &p, const QRectF &a) { drawCross(p, a); }},
    {"ic_check.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTick(p, a, kBlue, 1.8); }},
    {"ic_check_son_nor.png", 16, 16,
     [](QPainter &p, const QRectF &a) {
         p.setPen(stroke(kPale, 1.2));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(a.adjusted(1, 1, -1, -1));
     }},
    {"ic_check_son_sel.png", 16, 16,
     [](QPainter &p, const QRectF &a) {
         p.setPen(Qt::NoPen);
         p.setBrush(kBlue);
         p.drawEllipse(a.adjusted(0.5, 0.5, -0.5, -0.5));
         drawTick(p, a, Qt::white, 1.6);
     }},
    {"trans_no_time.png", 16, 16,
     [](QPainter &p, const QRectF &a) {
         p.setPen(stroke(kRed, 1.4));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(a.adjusted(1.5, 1.5, -1.5, -1.5));
         p.drawLine(QPointF(a.center().x(), a.top() + 4), QPointF(a.center().x(), a.center().y() + 1));
         p.drawPoint(QPointF(a.center().x(), a.bottom() - 4.5));
     }},
    {"ic_recording_asr_white.png", 16, 16, [](QPainter &p, const QRectF &a) { drawBars(p, a, kWhite); }},
    {"ic_marsTotransdisable.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kDim); }},
    {"ic_marsTotransWhite.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kWhite); }},
    {"ic_recording_trans_n.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kInk); }},
    {"ic_recording_trans_white.png", 16, 16, [](QPainter &p, const QRectF &a) { drawTranslate(p, a, kGrey); }},
    {"ic_arrow_lt.png", 16, 16, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kWhite, false); }},
    {"ic_recording_live_c.png", 16, 16,
     [](QPainter &p, const QRectF &a) {
         p.setPen(Qt::NoPen);
         p.setBrush(kRed);
         p.drawEllipse(centredSquare(a, 5));
         p.setPen(stroke(kGrey, 1.3));
         p.setBrush(Qt::NoBrush);
         p.drawArc(centredSquare(a, 10), -50 * 16, 100 * 16);
         p.drawArc(centredSquare(a, 10), 130 * 16, 100 * 16);
     }},
    {"ic_suspend_fontsize_white_nor.png", 16, 16, [](QPainter &p, const QRectF &a) { drawFontSize(p, a, kGrey); }},
    {"ic_suspend_fontsize_white_select.png", 16, 16, [](QPainter &p, const QRectF &a) { drawFontSize(p, a, kWhite); }},
    {"ic_suspend_alpha_white_nor.png", 16, 16, [](QPainter &p, const QRectF &a) { drawAlpha(p, a, kGrey); }},
    {"ic_suspend_alpha_white_select.png", 16, 16, [](QPainter &p, const QRectF &a) { drawAlpha(p, a, kWhite); }},
    {"ic_arrow_down_nor_8.png", 8, 8, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kGrey, true); }},
    {"ic_arrow_down_sel_8.png", 8, 8, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kWhite, true); }},
    {"ic_recording_mute_d.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMicrophone(p, a, kWhite, true); }},
    {"ic_recording_mute_white_n.png", 16, 16, [](QPainter &p, const QRectF &a) { drawMicrophone(p, a, kWhite, false); }},
    {"ic_recording_stop_big.png", 16, 16,
     [](QPainter &p, const QRectF &a) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(0xF4, 0xF4, 0xF4));
         p.drawRoundedRect(centredSquare(a, 8), 1.5, 1.5);
     }},
    {"ic_SerchClose1.png", 20, 20, [](QPainter &p, const QRectF &a) { drawSmallCross(p, a, kInk); }},
    {"ic_suspendview_close_translate.png", 20, 20, [](QPainter &p, const QRectF &a) { drawSmallCross(p, a, kGrey); }},
};

bool writeIcon(const QDir &folder, const Icon &icon)
{
    QImage image(icon.width * kScale, icon.height * kScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(kScale, kScale);
        icon.draw(painter, QRectF(0, 0, icon.width, icon.height));
    }
    const QString path = folder.filePath(QString::fromLatin1(icon.file));
    QImageWriter writer(path);
    if (!writer.write(image)) {
        std::fprintf(stderr, "writing %s failed: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: nerbo_icongen <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "creating %s failed\n", argv[1]);
        return 1;
    }
    for (const Icon &icon : kIcons) {
        if (!writeIcon(folder, icon))
            return 1;
    }
    return 0;
}
