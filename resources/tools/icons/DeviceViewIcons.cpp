// The device page: the dongle pictures and animations, the cards' icons, the earbud
// pictures, the battery levels, the help illustrations and the guide pages.

#include "../ApngWriter.h"
#include "../IconKit.h"

#include <QFont>
#include <QPainterPath>

#include <cmath>

using namespace iconkit;

namespace {

const char *const kDvSuffixes[] = {"", "_en", "_ja", "_cn_cantonese"};

// A large dongle: body, light and plug, alpha for the faded picture.
void dvDrawBigDongle(QPainter &p, const QRectF &a, qreal alpha)
{
    // Opacity applies to each shape as it is drawn, not to the finished dongle, so at 0.35 the
    // body shows through the light on top of it.
    p.setOpacity(alpha);
    // The size is fixed and placed from the centre. In the 494 by 303 pictures the body covers x
    // 137 to 357 and y 91.5 to 211.5, and the plug reaches left from there to x 91.
    const QRectF body(a.center().x() - 110, a.center().y() - 60, 220, 120);
    p.setPen(stroke(kDim, 3));
    p.setBrush(QColor(0x2B, 0x2B, 0x2B));
    p.drawRoundedRect(body, 28, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(body.right() - 36, body.top() + 30), 8, 8);
    p.setBrush(kPale);
    p.drawRect(QRectF(body.left() - 46, body.center().y() - 18, 46, 36));
    // Callers go on to draw earbuds, a microphone or rings with the same painter, and these would
    // come out faded without this. It sets full opacity and does not bring back a value the caller
    // had set before.
    p.setOpacity(1);
}

void dvDrawEarbud(QPainter &p, const QPointF &at, qreal r, const QColor &colour)
{
    p.setPen(stroke(kDim, 2));
    p.setBrush(colour);
    p.drawEllipse(at, r, r);
    p.drawRoundedRect(QRectF(at.x() - r / 3, at.y(), r * 2 / 3, r * 1.8), r / 3, r / 3);
}

// A rounded placeholder with a caption, for illustrations and guide pages.
void dvDrawPlate(QPainter &p, const QRectF &a, const QString &caption, const QColor &fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // Low plates get a smaller radius so that their corners stay in proportion: 18 high gives 4.5,
    // while 32 and above give 8. The type is spelled out because 8 is an int and the height is a
    // qreal.
    const qreal radius = qMin<qreal>(8, a.height() / 4);
    p.drawRoundedRect(a.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(kInk);
    QFont font;
    // The text is 40% of the plate's height, held between 6 and 18 and cut to a whole pixel: a
    // plate 18 high gives 7.2 and so 7, one 32 high gives 12, and from 45 up it stays at 18.
    font.setPixelSize(int(qBound<qreal>(6, a.height() * 0.4, 18)));
    p.setFont(font);
    // No word wrap is asked for, so a caption stays on one line and its length has to suit the
    // plate's width.
    p.drawText(a, Qt::AlignCenter, caption);
}

void dvDrawBattery(QPainter &p, const QRectF &a, const QColor &colour, qreal level, bool charging)
{
    // Four is taken off the width: 1 on the left and 3 on the right, where the terminal needs 2.
    // At 18 by 16 the body spans x 1 to 15 and the terminal x 15 to 17.
    const QRectF body(a.left() + 1, a.top() + 3, a.width() - 4, a.height() - 6);
    p.setPen(stroke(kDim, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kDim);
    p.drawRect(QRectF(body.right(), a.center().y() - 2, 2, 4));
    p.setBrush(colour);
    // The level is a fraction from 0 to 1 and is not clamped, so a larger value would run out of
    // the body. With the 18 wide picture the inside is 11 wide: 0.2 fills 2.2 and 0.9 fills 9.9.
    p.drawRect(QRectF(body.left() + 1.5, body.top() + 1.5, (body.width() - 3) * level, body.height() - 3));
    if (charging) {
        // The last three points are the first three turned half round about the centre, so a
        // change to one needs the opposite change to its partner. With the centre at (9, 8), (10,
        // 4) pairs with (8, 12) and (6, 9) with (12, 7).
        QPainterPath bolt;
        bolt.moveTo(a.center().x() + 1, a.top() + 4);
        bolt.lineTo(a.center().x() - 3, a.center().y() + 1);
        bolt.lineTo(a.center().x(), a.center().y() + 1);
        bolt.lineTo(a.center().x() - 1, a.bottom() - 4);
        bolt.lineTo(a.center().x() + 3, a.center().y() - 1);
        bolt.lineTo(a.center().x(), a.center().y() - 1);
        bolt.closeSubpath();
        // The pen is still off from the terminal, so the bolt is a plain white fill. It must
        // follow the level bar, which would otherwise cover it.
        p.setBrush(kWhite);
        p.drawPath(bolt);
    }
}

// Horizontal positions count from the left edge and the cone's mouth from top and bottom, so a
// taller area stretches the speaker upwards and downwards but does not widen it. It is used at 20
// and at 24.
void dvDrawSpeaker(QPainter &p, const QRectF &a)
{
    QPainterPath cone;
    cone.moveTo(a.left() + 3, a.center().y() - 3);
    cone.lineTo(a.left() + 7, a.center().y() - 3);
    cone.lineTo(a.left() + 11, a.top() + 3);
    cone.lineTo(a.left() + 11, a.bottom() - 3);
    cone.lineTo(a.left() + 7, a.center().y() + 3);
    cone.lineTo(a.left() + 3, a.center().y() + 3);
    cone.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPath(cone);
    p.setPen(stroke(kInk, 1.3));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree from three o'clock, hence the factors of 16.
    // Starting at -60 and sweeping 120 leaves the curve on the right side, facing away from the
    // cone.
    p.drawArc(QRectF(a.left() + 8, a.top() + 5, 8, a.height() - 10), -60 * 16, 120 * 16);
}

// The searching dongle: rings widening with the frame.
QImage dvConnectFrame(int frame)
{
    return render(494, 303, [frame](QPainter &p, const QRectF &a) {
        dvDrawBigDongle(p, a, 1);
        p.setBrush(Qt::NoBrush);
        for (int ring = 0; ring < 3; ++ring) {
            // Rings lie 30 apart and grow by 10 a frame; the remainder sends a ring that reaches
            // 90 back to the start. In frame 0 they have r 70, 100 and 130, and in frame 3 the
            // third ring gives (60 + 30) % 90 = 0 and is at 70 again.
            const qreal r = 70 + ((ring * 30 + frame * 10) % 90);
            QColor colour = kBlue;
            // A ring fades as it widens: full at r 70, about 0.67 at 100 and 0.11 at 150, the
            // largest value that steps of 10 reach. The floor keeps alpha positive if the steps
            // are changed.
            colour.setAlphaF(qMax(0.1, 1 - (r - 70) / 90.0));
            p.setPen(stroke(colour, 3));
            // The centre is moved 60 to the right, towards the dongle's light. The drawn radius is
            // 0.8 r, so the widest ring is 120 and still fits inside the picture's height of 303.
            p.drawEllipse(QPointF(a.center().x() + 60, a.center().y()), r * 0.8, r * 0.8);
        }
    });
}

QImage dvLoadingFrame(int frame)
{
    return render(72, 72, [frame](QPainter &p, const QRectF &a) {
        for (int i = 0; i < 8; ++i) {
            // The 8 is added first because % keeps a negative sign in C++. It is enough for frames
            // 0 to 8: dot 0 in frame 7 gives (0 - 7 + 8) % 8 = 1.
            const int age = (i - frame + 8) % 8;
            QColor colour = kInk;
            // The dot whose number equals the frame is at full strength, and each following one is
            // 0.12 weaker, down to 0.16 for age 7.
            colour.setAlphaF(qMax(0.15, 1.0 - age * 0.12));
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            // Eight dots stand 45 degrees apart. As y grows downwards in the picture, rising
            // numbers go clockwise from three o'clock.
            const qreal angle = i * 3.14159265 / 4;
            p.drawEllipse(QPointF(a.center().x() + 22 * std::cos(angle), a.center().y() + 22 * std::sin(angle)), 5, 5);
        }
    });
}

// Pairs a file name with a function that renders and encodes the frames when it is called, so
// building the list costs no drawing. The frame maker is a plain function pointer, so a lambda
// that captures anything cannot be passed.
Asset dvApng(const char *file, int frames, int delayMs, QImage (*frame)(int))
{
    return {QString::fromLatin1(file), [frames, delayMs, frame] {
                // Frames are made in order from 0 to frames - 1, and all are held in memory until
                // the encoder has them.
                QVector<QImage> images;
                for (int i = 0; i < frames; ++i)
                    images.append(frame(i));
                return ApngWriter::encode(images, delayMs);
            }};
}

// The name is a QByteArray so that callers can join pieces with +. Caption and fill arrive by
// reference, often from temporaries, and are captured by value so that the drawing code owns its
// copies.
Asset dvPlate(const QByteArray &file, int width, int height, const QString &caption, const QColor &fill)
{
    return icon(file.constData(), width, height,
                [caption, fill](QPainter &p, const QRectF &a) { dvDrawPlate(p, a, caption, fill); });
}

void dvAddDongles(std::vector<Asset> &out)
{
    // This picture, the next three and the frames of the connect animation share the size 494 by
    // 303, and the dongle is placed from the centre, so it lies on the same pixels in each.
    // Resizing one alone would make it jump when they are swapped.
    out.push_back(icon("deviceView/vorx2_out.png", 494, 303, [](QPainter &p, const QRectF &a) { dvDrawBigDongle(p, a, 1); }));
    out.push_back(icon("deviceView/vorx2_out_transparent.png", 494, 303,
                       [](QPainter &p, const QRectF &a) { dvDrawBigDongle(p, a, 0.35); }));
    out.push_back(icon("deviceView/vorx2_input_connected.png", 494, 303, [](QPainter &p, const QRectF &a) {
        dvDrawBigDongle(p, a, 1);
        // The heads stand 50 apart and are 44 wide, which leaves a narrow gap. The right one ends
        // at x 476, inside the 494 wide picture.
        dvDrawEarbud(p, QPointF(a.right() - 90, a.top() + 70), 22, kWhite);
        dvDrawEarbud(p, QPointF(a.right() - 40, a.top() + 70), 22, kWhite);
    }));
    out.push_back(icon("deviceView/vorx2_input_close_mic.png", 494, 303, [](QPainter &p, const QRectF &a) {
        dvDrawBigDongle(p, a, 1);
        drawMicrophone(p, QRectF(a.right() - 110, a.top() + 30, 64, 64), kRed, true);
    }));
    out.push_back(icon("deviceView/vorx2_device_bg.png", 908, 580, [](QPainter &p, const QRectF &a) {
        p.setPen(Qt::NoPen);
        // The fourth value is alpha: 0x60 is 96 of 255, so the disc is a white veil of about 38%
        // that lets the background through.
        p.setBrush(QColor(0xFF, 0xFF, 0xFF, 0x60));
        p.drawEllipse(a.center(), a.height() * 0.42, a.height() * 0.42);
    }));
    out.push_back(dvApng("deviceView/vorx2_input_connect.apng", 4, 150, dvConnectFrame));
    // Eight frames match the eight dots, so the strongest dot goes round exactly once and the last
    // frame leads on to the first. Another frame count would break that turn.
    out.push_back(dvApng("a_device_loading.apng", 8, 100, dvLoadingFrame));
}

void dvAddCards(std::vector<Asset> &out)
{
    struct CardIcon
    {
        const char *name;
        QColor colour;
        // The number picks the drawing in the lambda below, where anything other than 0 or 1 falls
        // through to the microphone.
        int kind; // 0 phone, 1 caption, 2 scene
    };
    const CardIcon cards[] = {{"callCard", QColor(0x00, 0xA1, 0x43), 0},
                              {"captionCard", QColor(0x08, 0x6D, 0xE6), 1},
                              {"sceneCard", QColor(0xDF, 0x3B, 0x3B), 2}};
    // Each card gives a normal and a greyed picture, such as callCard.png and
    // callCard_disable.png; the shape is the same and just the colour is exchanged.
    for (const CardIcon &card : cards) {
        for (int disabled = 0; disabled < 2; ++disabled) {
            const QColor colour = disabled ? QColor(0xCC, 0xCC, 0xCC) : card.colour;
            // Colour and kind are copied into locals so that the lambda can capture them by value;
            // the cards array is gone once this function returns.
            const int kind = card.kind;
            const QByteArray name = QByteArray("deviceView/") + card.name + (disabled ? "_disable" : "") + ".png";
            out.push_back(icon(name.constData(), 24, 24, [colour, kind](QPainter &p, const QRectF &a) {
                if (kind == 0) {
                    p.setPen(stroke(colour, 2));
                    p.setBrush(Qt::NoBrush);
                    // Ten by eighteen at an offset of 7 and 3 centres the phone in the 24 square.
                    p.drawRoundedRect(QRectF(a.left() + 7, a.top() + 3, 10, 18), 2, 2);
                } else if (kind == 1) {
                    p.setPen(stroke(colour, 2));
                    p.setBrush(Qt::NoBrush);
                    p.drawRoundedRect(a.adjusted(3, 5, -3, -5), 2, 2);
                    p.drawLine(QPointF(a.left() + 7, a.center().y() + 2), QPointF(a.right() - 7, a.center().y() + 2));
                } else {
                    drawMicrophone(p, a, colour, false);
                }
            }));
        }
    }
    out.push_back(icon("deviceView/device_card_input.png", 24, 24,
                       [](QPainter &p, const QRectF &a) { drawMicrophone(p, a, kInk, false); }));
    out.push_back(icon("deviceView/device_card_output.png", 24, 24, dvDrawSpeaker));
    out.push_back(icon("deviceView/vorxSetting_title.png", 40, 40, [](QPainter &p, const QRectF &a) {
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawRoundedRect(a, 10, 10);
        drawDongle(p, a, kInk);
    }));
    out.push_back(icon("deviceView/record_title.png", 40, 40, [](QPainter &p, const QRectF &a) {
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawRoundedRect(a, 10, 10);
        drawRecord(p, a, kInk);
    }));
    // The two strokes meet at the tip (10, 8) and make a chevron pointing right.
    out.push_back(icon("deviceView/right_tip.png", 16, 16, [](QPainter &p, const QRectF &a) {
        p.setPen(stroke(kGrey, 1.5));
        p.drawLine(QPointF(a.left() + 6, a.top() + 4), QPointF(a.left() + 10, a.center().y()));
        p.drawLine(QPointF(a.left() + 10, a.center().y()), QPointF(a.left() + 6, a.bottom() - 4));
    }));
    // The order matters, as the index chooses the mark inside the ring: 0 a slash, 1 a small inner
    // circle, 2 an upper half arc.
    const char *const noise[] = {"denoise_close", "denoise_denoise", "denoise_insightfully"};
    for (int i = 0; i < 3; ++i) {
        for (int hover = 0; hover < 2; ++hover) {
            // The two versions differ in colour alone: white for the names ending in _hover, dim
            // for the others.
            const QColor colour = hover ? kWhite : kDim;
            const QByteArray name = QByteArray("deviceView/") + noise[i] + (hover ? "_hover" : "") + ".png";
            out.push_back(icon(name.constData(), 16, 16, [colour, i](QPainter &p, const QRectF &a) {
                p.setPen(stroke(colour, 1.4));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(a.adjusted(2, 2, -2, -2));
                if (i == 0)
                    p.drawLine(a.topRight() + QPointF(-3, 3), a.bottomLeft() + QPointF(3, -3));
                else if (i == 1)
                    p.drawEllipse(a.center(), 2.5, 2.5);
                else
                    p.drawArc(a.adjusted(5, 5, -5, -5), 0, 180 * 16);
            }));
        }
    }
}

void dvAddEarbuds(std::vector<Asset> &out)
{
    // Each name takes the colour at the same index, so both arrays and the bound of 6 have to
    // change together.
    const char *const kinds[] = {"head_Ostin", "head_Ostin2", "head_TOSKBUDS", "head_Ferro", "head_Ferro2", "head_Piri"};
    const QColor colours[] = {kWhite, kInk, kPale, kGrey, kDim, kBlue};
    for (int i = 0; i < 6; ++i) {
        const QColor colour = colours[i];
        const QByteArray name = QByteArray("deviceView/") + kinds[i] + ".png";
        out.push_back(icon(name.constData(), 40, 40, [colour](QPainter &p, const QRectF &a) {
            // The pair is mirrored, 13 in from either side. In the 40 wide picture the heads cover
            // x 5 to 21 and 19 to 35, so they overlap by 2 and the right one lies on top.
            dvDrawEarbud(p, QPointF(a.left() + 13, a.top() + 14), 8, colour);
            dvDrawEarbud(p, QPointF(a.right() - 13, a.top() + 14), 8, colour);
        }));
    }
    struct State
    {
        const char *name;
        const char *mark;
        QColor colour;
    };
    // Two of these states share the mark "?" and are told apart by colour alone, red for
    // head_noStock_netErr and grey for head_Unknown_Device.
    const State states[] = {{"head_none", "", kPale},
                            {"head_connFail", "!", kRed},
                            {"head_noStock_netErr", "?", kRed},
                            {"head_Unknown_Device", "?", kGrey}};
    for (const State &state : states) {
        const QString mark = QString::fromLatin1(state.mark);
        const QColor colour = state.colour;
        const QByteArray name = QByteArray("deviceView/") + state.name + ".png";
        out.push_back(icon(name.constData(), 40, 40, [mark, colour](QPainter &p, const QRectF &a) {
            p.setPen(stroke(colour, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(a.adjusted(5, 5, -5, -5));
            // The same colour is used for ring and mark, but the mark needs no stroke width, so a
            // plain pen replaces the 1.5 one.
            p.setPen(colour);
            QFont font;
            font.setPixelSize(16);
            font.setBold(true);
            p.setFont(font);
            p.drawText(a, Qt::AlignCenter, mark);
        }));
    }
}

void dvAddBatteries(std::vector<Asset> &out)
{
    struct Level
    {
        char kind;
        QColor colour;
        qreal fill;
    };
    // The fill is one fixed picture per colour, not a measured charge: every battery shown with
    // 'o', for instance, is drawn half full.
    const Level levels[] = {{'r', QColor(0xE0, 0x4C, 0x4C), 0.2}, {'o', QColor(0xE3, 0x88, 0x00), 0.5}, {'g', QColor(0x00, 0xA1, 0x43), 0.9}};
    for (const Level &level : levels) {
        for (int charging = 0; charging < 2; ++charging) {
            // Adding a char to a QByteArray appends that letter, so 'r' gives
            // ic_device_power_r.png and ic_device_power_rcharge.png, with no underscore before
            // "charge".
            const QByteArray name = QByteArray("ic_device_power_") + level.kind + (charging ? "charge" : "") + ".png";
            const QColor colour = level.colour;
            const qreal fill = level.fill;
            out.push_back(icon(name.constData(), 18, 16, [colour, fill, charging](QPainter &p, const QRectF &a) {
                dvDrawBattery(p, a, colour, fill, charging != 0);
            }));
        }
    }
}

void dvAddHelp(std::vector<Asset> &out)
{
    out.push_back(icon("ic_horn.png", 20, 20, dvDrawSpeaker));
    out.push_back(dvPlate("ic_tip_in_out.png", 592, 240, QStringLiteral("Sound settings: input and output"), QColor(0xF0, 0xF0, 0xF0)));
    out.push_back(dvPlate("deviceView/disconnect_dialog_in_out.png", 592, 145, QStringLiteral("Sound settings: input"),
                          QColor(0xF0, 0xF0, 0xF0)));
    out.push_back(icon("deviceView/guide_connect_vorx_1.png", 40, 40, [](QPainter &p, const QRectF &a) {
        // Radius and positions repeat those of the 40 by 40 earbud pictures in dvAddEarbuds, so a
        // change there needs the same change here to keep them alike.
        dvDrawEarbud(p, QPointF(a.left() + 13, a.top() + 14), 8, kWhite);
        dvDrawEarbud(p, QPointF(a.right() - 13, a.top() + 14), 8, kWhite);
    }));
    out.push_back(icon("deviceView/deviceusehelperdialog_bk.png", 392, 228, [](QPainter &p, const QRectF &a) {
        p.fillRect(a, QColor(0xF9, 0xF9, 0xF9));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE4, 0xEC, 0xF7));
        // The circle is meant to be cropped by the picture's edge: its centre is (352, 30) and its
        // radius 90, so it reaches past the top and past the right side at 392, leaving a rounded
        // corner of colour.
        p.drawEllipse(QPointF(a.right() - 40, a.top() + 30), 90, 90);
    }));
    out.push_back(icon("deviceView/last.png", 33, 33, [](QPainter &p, const QRectF &a) {
        p.setPen(stroke(kInk, 2));
        // The tip lies 4 left of the centre and the open ends 3 right of it. next.png below
        // mirrors these offsets, so the two should be changed as a pair.
        p.drawLine(QPointF(a.center().x() + 3, a.top() + 10), QPointF(a.center().x() - 4, a.center().y()));
        p.drawLine(QPointF(a.center().x() - 4, a.center().y()), QPointF(a.center().x() + 3, a.bottom() - 10));
    }));
    out.push_back(icon("deviceView/next.png", 33, 33, [](QPainter &p, const QRectF &a) {
        p.setPen(stroke(kInk, 2));
        p.drawLine(QPointF(a.center().x() - 3, a.top() + 10), QPointF(a.center().x() + 4, a.center().y()));
        p.drawLine(QPointF(a.center().x() + 4, a.center().y()), QPointF(a.center().x() - 3, a.bottom() - 10));
    }));
    const QColor plate(0xE8, 0xEE, 0xF6);
    out.push_back(dvPlate("deviceView/vorx2_guide_help_1_0.png", 180, 180, QStringLiteral("1"), plate));
    out.push_back(dvPlate("deviceView/vorx2_guide_help_2_0.png", 180, 180, QStringLiteral("2"), plate));
    out.push_back(dvPlate("deviceView/vorx2_guide_help_3_0.png", 180, 180, QStringLiteral("3"), plate));
    // The names are written out in full because they do not follow one pattern: the first two say
    // vorx1 and the third vorx2.
    const char *const arrows[] = {"deviceView/vorx1_guide_help_1_1.png", "deviceView/vorx1_guide_help_2_1.png",
                                  "deviceView/vorx2_guide_help_3_1.png"};
    for (const char *arrow : arrows)
        out.push_back(icon(arrow, 30, 28, [](QPainter &p, const QRectF &a) { drawChevron(p, a, kBlue, true); }));

    // Each suffix yields the same set of 23 plates: 8 single ones, 11 from the page loop and 4
    // from the short press loop, 92 in all. A new suffix in kDvSuffixes adds a whole set.
    for (const char *suffix : kDvSuffixes) {
        const QByteArray s(suffix);
        // The tag makes the variants distinguishable on the plates. An empty suffix is labelled
        // "cn"; otherwise mid(1) drops the leading underscore, so "_cn_cantonese" becomes
        // "cn_cantonese".
        const QString tag = s.isEmpty() ? QStringLiteral("cn") : QString::fromLatin1(s.mid(1));
        // With s as a QByteArray the literals on both sides can be joined with +. For "_ja" the
        // name becomes deviceView/guide_connect_vorx_0_ja.png.
        out.push_back(dvPlate("deviceView/guide_connect_vorx_0" + s + ".png", 456, 85, QStringLiteral("Connect earbuds ") + tag, plate));
        out.push_back(dvPlate("deviceView/guide_help_Title" + s + ".png", 240, 22, QStringLiteral("Connection help ") + tag, plate));
        for (int column = 1; column <= 3; ++column)
            out.push_back(dvPlate("deviceView/vorx2_guide_help_" + QByteArray::number(column) + "_2" + s + ".png", 224, 160,
                                  QStringLiteral("Step %1 %2").arg(column).arg(tag), plate));
        // The captions of this plate and the next carry no tag, so they look the same under each
        // suffix. The fill's alpha of 0x30, 48 of 255, keeps the button mostly see-through.
        out.push_back(dvPlate("deviceView/btnBK" + s + ".png", 89, 32, QStringLiteral("Auto start"), QColor(0x11, 0x11, 0x11, 0x30)));
        out.push_back(dvPlate("deviceView/btnBKTip" + s + ".png", 180, 33, QStringLiteral("Auto start on"), plate));
        out.push_back(dvPlate("deviceView/tipLabel_0" + s + ".png", 640, 18, QStringLiteral("Tip ") + tag, plate));
        for (int page = 0; page <= 3; ++page) {
            const QByteArray n = QByteArray::number(page);
            out.push_back(dvPlate("deviceView/desLabelTitle_" + n + s + ".png", 640, 25,
                                  QStringLiteral("Page %1 title %2").arg(page).arg(tag), plate));
            out.push_back(dvPlate("deviceView/desLabel_" + n + s + ".png", 640, 64,
                                  QStringLiteral("Page %1 description %2").arg(page).arg(tag), plate));
            // Page 3 gets a title and a description but no single middle picture. Its middle
            // pictures are the four made by the short press loop below, with names from
            // midLabel_vorx2_3_1 to midLabel_vorx2_3_4.
            if (page < 3) {
                out.push_back(dvPlate("deviceView/midLabel_vorx2_" + n + s + ".png", 640, 200,
                                      QStringLiteral("Guide page %1 %2").arg(page).arg(tag), plate));
            }
        }
        for (int shortPress = 1; shortPress <= 4; ++shortPress)
            out.push_back(dvPlate("deviceView/midLabel_vorx2_3_" + QByteArray::number(shortPress) + s + ".png", 640, 200,
                                  QStringLiteral("Guide page 3, short press %1 %2").arg(shortPress).arg(tag), plate));
    }
}

// Each helper appends to the same vector and reads nothing the others put there, so their order
// affects just the order of the list. A helper not called here adds no pictures.
const AssetTable deviceViewIcons([] {
    std::vector<Asset> assets;
    dvAddDongles(assets);
    dvAddCards(assets);
    dvAddEarbuds(assets);
    dvAddBatteries(assets);
    dvAddHelp(assets);
    return assets;
});

} // namespace
