/*
 * Reads animated PNGs back through Qt's image classes and checks their frames, delays, loop counts
 * and pixels. Frames painted here are assembled by apngasm, and what the reader returns is
 * compared both with apngdis's split of the same file and with the painting. Composition cases
 * come from an APNG put together chunk by chunk in handMade(), and malformed input from cutting or
 * patching the bytes of m_dot. initTestCase() has to build m_dot first, because later tests and a
 * data function depend on it.
 */
#include "platform/image/ApngFile.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <QtPlugin>

#include <functional>

// A statically linked plugin registers itself only if something refers to it; without this line
// QImageReader and QMovie would not find it for the "apng" format.
Q_IMPORT_PLUGIN(ApngPlugin)

namespace {

using FrameDraw = std::function<void(QPainter &, int frame)>;

// An assembled animation, kept as a path for QMovie and as bytes for reading from memory, with the
// reference taken from apngdis. split and splitDelays run in parallel: the same index means the
// same frame.
struct Fixture
{
    QString folder;
    QString file;
    QByteArray bytes;
    QList<QImage> split;     // apngdis's frames
    QList<int> splitDelays;  // apngdis's delays, in ms
};

// A dot moving across a transparent canvas: the frames differ in small regions over
// transparency, which the assembler covers with dispose and blend operations.
void movingDot(QPainter &p, int frame)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 40, 40));
    // At frame 5 the dot spans x 17 to 26, so the 24-pixel canvas clips it, while the
    // half-transparent square has moved left to x 10.
    p.drawEllipse(QRectF(2 + frame * 3, 8, 9, 9));
    p.setBrush(QColor(30, 90, 200, 128));
    p.drawRect(QRectF(20 - frame * 2, 2, 4, 4));
}

// A bar growing over an opaque background: each frame only adds pixels.
void growingBar(QPainter &p, int frame)
{
    p.fillRect(QRect(0, 0, 24, 24), QColor(250, 250, 250));
    // Frame 0 is 3 pixels wide and frame 4 is 19, ending at x 21, still inside the canvas.
    p.fillRect(QRect(2, 10, 3 + frame * 4, 5), QColor(20, 160, 70));
}

// Semi-transparent rings that come and go: frames that remove earlier pixels.
void blinkingRings(QPainter &p, int frame)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // One, two, then three rings, and back to one at frame 3, where the two outer rings have to
    // vanish again.
    for (int i = 0; i <= frame % 3; ++i) {
        p.setPen(QPen(QColor(0, 0, 0, 80 + 50 * i), 1.5));
        p.drawEllipse(QPointF(12, 12), 3 + 3 * i, 3 + 3 * i);
    }
}

QImage drawFrame(const FrameDraw &draw, int frame)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so the canvas is cleared before anything is
    // painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, frame);
    return image;
}

// True only when the program ended by itself with exit code 0 within 30 seconds. A program that
// cannot be started also gives false, because waitForFinished() fails then.
bool run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError() << process.readAllStandardOutput();
        return false;
    }
    return true;
}

// ms from an apngdis "delay=num/den" line.
int delayOf(const QString &text)
{
    const QStringList parts = text.trimmed().mid(QStringLiteral("delay=").size()).split(QLatin1Char('/'));
    const int num = parts.value(0).toInt();
    int den = parts.value(1).toInt();
    // The APNG format reads a zero denominator as 100; a line without a denominator ends up here
    // as well, since value(1) then gives an empty string.
    if (den == 0)
        den = 100;
    // Adding half the denominator rounds to the nearest millisecond: 2/3 gives (2000 + 1) / 3 =
    // 667, where plain division would give 666.
    return (num * 1000 + den / 2) / den;
}

// Frames drawn by Qt, assembled by apngasm with per-frame delays and split again by apngdis.
bool makeFixture(const QString &name, const FrameDraw &draw, int frames, const QList<int> &delaysCs, int loops,
                 Fixture &out)
{
    out.folder = TestEnvironment::freshFolder(name);
    QDir dir(out.folder);
    QStringList inputs;
    for (int i = 0; i < frames; ++i) {
        const QString png = QStringLiteral("frame%1.png").arg(i + 1, 3, 10, QLatin1Char('0'));
        if (!drawFrame(draw, i).save(dir.filePath(png), "png"))
            return false;
        // The delay reaches apngasm through a text file with the picture's base name: frame001.txt
        // holding "delay=10/100" makes frame001.png last 100 ms. Only the pictures are passed as
        // arguments.
        QFile delay(dir.filePath(QStringLiteral("frame%1.txt").arg(i + 1, 3, 10, QLatin1Char('0'))));
        if (!delay.open(QIODevice::WriteOnly)
            || delay.write(QStringLiteral("delay=%1/100\n").arg(delaysCs.value(i)).toLatin1()) < 0)
            return false;
        delay.close();
        inputs << png;
    }
    QStringList arguments{QStringLiteral("anim.png")};
    arguments << inputs << QStringLiteral("-l%1").arg(loops) << QStringLiteral("-z0");
    if (!run(QStringLiteral("apngasm"), arguments, out.folder))
        return false;
    out.file = dir.filePath(QStringLiteral("anim.png"));
    QFile file(out.file);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out.bytes = file.readAll();

    const QString splitFolder = dir.filePath(QStringLiteral("split"));
    dir.mkpath(splitFolder);
    // apngdis works on a copy in a folder of its own, which keeps its output apart from the input
    // pictures.
    QFile::copy(out.file, splitFolder + QStringLiteral("/anim.png"));
    if (!run(QStringLiteral("apngdis"), {QStringLiteral("anim.png")}, splitFolder))
        return false;
    const QDir split(splitFolder);
    // Sorting by name is what puts the frames in playing order, and the pattern leaves out the
    // copied anim.png.
    const QStringList names = split.entryList({QStringLiteral("apngframe*.png")}, QDir::Files, QDir::Name);
    for (const QString &png : names) {
        out.split << QImage(split.filePath(png)).convertToFormat(QImage::Format_ARGB32);
        // Cutting the four characters of ".png" leads from a frame's picture to the text file with
        // its delay.
        QFile delay(split.filePath(png.left(png.size() - 4) + QStringLiteral(".txt")));
        if (!delay.open(QIODevice::ReadOnly))
            return false;
        out.splitDelays << delayOf(QString::fromLatin1(delay.readAll()));
    }
    return !out.split.isEmpty();
}

// The largest channel difference between two frames; fully transparent pixels match
// whatever colour they carry.
int difference(const QImage &a, const QImage &b)
{
    // 256 is above the largest possible channel difference of 255, so pictures of different size
    // fail whatever the tolerance.
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            // Alpha is compared directly, colours weighted by it: red 200 against red 100, both at
            // alpha 10, counts as 1000 / 255 = 3 instead of 100.
            worst = qMax(worst, qAbs(qAlpha(p) - qAlpha(q)));
            // Colours of nearly transparent pixels carry little; compare them premultiplied.
            worst = qMax(worst, qAbs(qRed(p) * qAlpha(p) - qRed(q) * qAlpha(q)) / 255);
            worst = qMax(worst, qAbs(qGreen(p) * qAlpha(p) - qGreen(q) * qAlpha(q)) / 255);
            worst = qMax(worst, qAbs(qBlue(p) * qAlpha(p) - qBlue(q) * qAlpha(q)) / 255);
        }
    }
    return worst;
}

struct ReadOut
{
    QList<QImage> frames;
    QList<int> delays;
    // The starting values of count and loops match no result a test expects; -1 would not do for
    // loops, because there it means playing for ever.
    int count = -1;
    int loops = -2;
    QSize size;
};

ReadOut readAll(const QByteArray &bytes)
{
    QBuffer buffer;
    // setData() has to come before open(), as QBuffer does not accept new data while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "apng");
    ReadOut out;
    out.count = reader.imageCount();
    out.loops = reader.loopCount();
    out.size = reader.size();
    // The bound of 1000 ends the loop even if canRead() never turned false.
    for (int i = 0; i < 1000 && reader.canRead(); ++i) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        out.frames << frame.convertToFormat(QImage::Format_ARGB32);
        // Asked after read(), this is how long the frame just read stays on show, so delays lines
        // up with frames.
        out.delays << reader.nextImageDelay();
    }
    return out;
}

// The chunks of a PNG stream: offset of each chunk's length field and its type.
QList<QPair<int, QByteArray>> chunksOf(const QByteArray &bytes)
{
    QList<QPair<int, QByteArray>> chunks;
    // The chunks start after the 8-byte signature.
    int pos = 8;
    while (pos + 12 <= bytes.size()) {
        const int length = int(qFromBigEndian<quint32>(bytes.constData() + pos));
        chunks.append({pos, bytes.mid(pos + 4, 4)});
        // Length, type and CRC take 4 bytes apiece around the data: IHDR at 8 with 13 bytes of
        // data puts the next chunk at 8 + 12 + 13 = 33. Lengths are taken as they stand, so the
        // stream must be well formed; the callers pass Qt's own PNGs and the intact fixture.
        pos += 12 + length;
    }
    return chunks;
}

int offsetOf(const QByteArray &bytes, const QByteArray &type, int nth = 0)
{
    for (const auto &chunk : chunksOf(bytes)) {
        // nth counts from 0 and goes down only on a matching type, because && stops earlier for
        // the others. With nth 1 the second match is returned, and with too few matches the result
        // is -1.
        if (chunk.second == type && nth-- == 0)
            return chunk.first;
    }
    return -1;
}

// Rewrites a 32-bit field inside a chunk's data and mends the chunk's CRC.
QByteArray withField(QByteArray bytes, int chunkAt, int fieldAt, quint32 value)
{
    const int length = int(qFromBigEndian<quint32>(bytes.constData() + chunkAt));
    qToBigEndian(value, bytes.data() + chunkAt + 8 + fieldAt);
    // A PNG CRC covers type and data but not the length field, hence the start at +4 and the 4
    // extra bytes. With a correct CRC the parser has to reject the changed value itself.
    const quint32 crc = ApngFile::crc32(bytes.constData() + chunkAt + 4, length + 4);
    qToBigEndian(crc, bytes.data() + chunkAt + 8 + length);
    return bytes;
}


// An APNG built by hand: frames given as images with their control fields.
struct HandFrame
{
    QImage image;
    QPoint at;
    // dispose says what happens to the frame's region after it was shown: 0 leaves it, 1 clears
    // it, 2 brings back what was there before. blend 0 replaces the pixels, alpha included, and 1
    // draws over them.
    int dispose;
    int blend;
};

QByteArray be32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray handMade(const QSize &canvas, const QList<HandFrame> &frames)
{
    QByteArray out = ApngFile::Signature;
    // fcTL and fdAT chunks share one running number. Frame 0 uses 0 for its fcTL and none for its
    // IDAT, frame 1 uses 1 and 2, frame 2 uses 3 and 4.
    quint32 sequence = 0;
    for (int i = 0; i < frames.size(); ++i) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // One IHDR describes the pixel format for the whole file, so the images are brought to the
        // same format before Qt compresses them.
        frames[i].image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "png");
        const QByteArray png = buffer.data();
        QByteArray data;
        QByteArray header;
        for (const auto &chunk : chunksOf(png)) {
            const int length = int(qFromBigEndian<quint32>(png.constData() + chunk.first));
            if (chunk.second == "IHDR")
                header = png.mid(chunk.first + 8, length);
            else if (chunk.second == "IDAT")
                data += png.mid(chunk.first + 8, length);
        }
        if (i == 0) {
            // The header comes from the first image's own PNG, so its size is overwritten with
            // that of the canvas.
            qToBigEndian(quint32(canvas.width()), header.data());
            qToBigEndian(quint32(canvas.height()), header.data() + 4);
            out += ApngFile::chunk("IHDR", header);
            out += ApngFile::chunk("acTL", be32(quint32(frames.size())) + be32(0));
        }
        QByteArray control = be32(sequence++) + be32(quint32(frames[i].image.width()))
                             + be32(quint32(frames[i].image.height())) + be32(quint32(frames[i].at.x()))
                             + be32(quint32(frames[i].at.y()));
        // The delay as two 16-bit numbers, 10 and 100, which makes 100 ms. The explicit length of
        // 4 is needed because the first zero byte would otherwise end the string.
        control += QByteArray("\0\x0a\0\x64", 4);
        control += char(frames[i].dispose);
        control += char(frames[i].blend);
        out += ApngFile::chunk("fcTL", control);
        // The first frame's data stays in IDAT, where a plain PNG has it; later frames go into
        // fdAT, which puts the sequence number before the same compressed data.
        out += i == 0 ? ApngFile::chunk("IDAT", data) : ApngFile::chunk("fdAT", be32(sequence++) + data);
    }
    return out + ApngFile::chunk("IEND", QByteArray());
}

QImage filled(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

// m_dot is built once and only read afterwards; the rows for broken files change copies of its
// bytes.
class TestApngHandler : public QObject
{
    Q_OBJECT

    Fixture m_dot;

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("apngasm")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("apngdis")).isEmpty())
            QFAIL("apngasm and apngdis are needed (scripts/install-deps.sh)");
        QVERIFY(makeFixture(QStringLiteral("dot"), movingDot, 6, {10, 20, 30, 40, 50, 60}, 0, m_dot));
    }

    void framesDelaysAndPixelsMatchTheAssemblersSplit_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QList<int>>("delaysCs");
        QTest::addColumn<int>("loops");
        // The file stores the number of plays, Qt the number of repeats after the first: 3 plays
        // become 2, 1 becomes 0, and 0, which means for ever, becomes -1.
        QTest::addColumn<int>("expectedLoopCount");
        QTest::newRow("moving dot over transparency, for ever") << 0 << 6 << QList<int>{10, 20, 30, 40, 50, 60} << 0 << -1;
        QTest::newRow("growing bar on an opaque canvas, three plays") << 1 << 5 << QList<int>{5, 5, 5, 5, 100} << 3 << 2;
        QTest::newRow("rings that come and go, one play") << 2 << 7 << QList<int>{3, 7, 11, 3, 7, 11, 3} << 1 << 0;
    }
    void framesDelaysAndPixelsMatchTheAssemblersSplit()
    {
        QFETCH(int, which);
        QFETCH(int, frames);
        QFETCH(QList<int>, delaysCs);
        QFETCH(int, loops);
        QFETCH(int, expectedLoopCount);
        // The order has to match the "which" column of the data rows.
        const QList<FrameDraw> draws{movingDot, growingBar, blinkingRings};
        Fixture fixture;
        QVERIFY(makeFixture(QStringLiteral("fixture%1").arg(which), draws.at(which), frames, delaysCs, loops, fixture));
        // Frames are matched by index below, so one merged or dropped by the tools would shift all
        // that follow.
        QCOMPARE(fixture.split.size(), frames);

        const ReadOut out = readAll(fixture.bytes);
        QCOMPARE(out.count, frames);
        QCOMPARE(out.loops, expectedLoopCount);
        QCOMPARE(out.size, QSize(24, 24));
        QCOMPARE(out.frames.size(), frames);
        QCOMPARE(out.delays, fixture.splitDelays);
        for (int i = 0; i < frames; ++i) {
            QCOMPARE(out.delays.at(i), delaysCs.at(i) * 10);
            const int diff = difference(out.frames.at(i), fixture.split.at(i));
            QVERIFY2(diff <= 2, qPrintable(QStringLiteral("frame %1 differs by %2").arg(i).arg(diff)));
            // apngasm is lossless: the split is the drawing too.
            QVERIFY(difference(out.frames.at(i), drawFrame(draws.at(which), i)) <= 2);
        }
    }

    void theAssemblerUsedSubRegionsAndMoreThanOneOperation()
    {
        // Without these the comparison above would not reach the composition.
        ApngFile file;
        QVERIFY(file.parse(m_dot.bytes));
        QSet<int> disposes, blends;
        bool partial = false;
        for (int i = 0; i < file.frameCount(); ++i) {
            disposes << int(file.frame(i).dispose);
            blends << int(file.frame(i).blend);
            partial = partial || file.frame(i).region != QRect(0, 0, 24, 24);
        }
        QVERIFY(partial);
        qInfo() << "dispose operations" << disposes << "blend operations" << blends;
        // Six frames put at least one value in both sets, so a sum of 2 would mean a single
        // dispose and a single blend operation throughout; 3 proves that one of them varies.
        QVERIFY2(disposes.size() + blends.size() >= 3,
                 qPrintable(QStringLiteral("disposes %1 blends %2").arg(disposes.size()).arg(blends.size())));
    }

    void blendAndDisposeOperationsComposeAsTheFormatSays()
    {
        // The assembler above leaves out blending over and restoring the previous canvas.
        const QColor red(255, 0, 0), clear(0, 0, 0, 0), blue(0, 0, 255, 128), green(0, 255, 0);
        // The left two columns are red and the right two clear, so later frames can be laid over
        // both kinds of pixel.
        QImage first = filled(QSize(4, 4), clear);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x)
                first.setPixelColor(x, y, red);
        // Fields per frame are image, position, dispose, blend. A dispose operation takes effect
        // after its own frame was shown, so its result is checked in the frame that follows.
        const QByteArray bytes = handMade(QSize(4, 4), {
            {first, QPoint(0, 0), 0, 0},
            {filled(QSize(2, 2), blue), QPoint(1, 1), 2, 1},   // over, then the previous canvas back
            {filled(QSize(1, 1), green), QPoint(0, 0), 1, 0},  // source, then cleared
            {filled(QSize(2, 1), clear), QPoint(1, 0), 0, 0},  // source: the clear pixels replace red
            {filled(QSize(2, 1), blue), QPoint(0, 3), 0, 1},   // over
        });
        const ReadOut out = readAll(bytes);
        QCOMPARE(out.frames.size(), 5);
        QCOMPARE(out.delays, (QList<int>{100, 100, 100, 100, 100}));
        const auto at = [&](int frame, int x, int y) { return out.frames.at(frame).pixelColor(x, y); };
        // Blending half-transparent colours rounds, so 2 steps per channel are allowed; opaque and
        // cleared pixels are compared exactly.
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2
                   && qAbs(a.alpha() - b.alpha()) <= 2;
        };
        QCOMPARE(at(0, 1, 1), red);
        QCOMPARE(at(0, 2, 1).alpha(), 0);
        // Blue at alpha 128 over opaque red leaves 255 * 127 / 255 = 127 of the red and adds 128
        // of blue, with full alpha.
        QVERIFY(near(at(1, 1, 1), QColor(127, 0, 128)));     // blue over red
        QVERIFY(near(at(1, 2, 2), blue));                    // blue over nothing
        QCOMPARE(at(2, 1, 1), red);                          // restored
        QCOMPARE(at(2, 2, 2).alpha(), 0);
        QCOMPARE(at(2, 0, 0), green);
        QCOMPARE(at(3, 0, 0).alpha(), 0);                    // green's region cleared
        QCOMPARE(at(3, 1, 0).alpha(), 0);                    // red replaced by clear pixels
        QCOMPARE(at(3, 0, 1), red);
        QVERIFY(near(at(4, 0, 3), QColor(127, 0, 128)));
        QVERIFY(near(at(4, 1, 3), QColor(127, 0, 128)));
        // Frame 3 leaves its region as drawn, so the pixel it cleared is still clear one frame
        // later.
        QCOMPARE(at(4, 1, 0).alpha(), 0);
    }

    void aMoviePlaysTheFramesAndLoops()
    {
        QMovie movie(m_dot.file, "apng");
        QVERIFY(movie.isValid());
        QCOMPARE(movie.frameCount(), 6);
        QCOMPARE(movie.loopCount(), -1);
        QVERIFY(movie.jumpToFrame(3));
        QVERIFY(difference(movie.currentImage().convertToFormat(QImage::Format_ARGB32), m_dot.split.at(3)) <= 2);
        // Frames build on earlier ones, so going back from 3 to 1 must not start from the canvas
        // of frame 3; its pixels would show up in the comparison.
        QVERIFY(movie.jumpToFrame(1));
        QVERIFY(difference(movie.currentImage().convertToFormat(QImage::Format_ARGB32), m_dot.split.at(1)) <= 2);
        // The speed is a percentage: at ten times the normal pace, the 2100 ms of one round take
        // about 210 ms.
        movie.setSpeed(1000);
        // Created after the jumps above, so the spy counts changes from playing alone. With six
        // frames to a round, more than eight changes need a second round.
        QSignalSpy frames(&movie, &QMovie::frameChanged);
        movie.start();
        // Past the last frame the movie starts over.
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 8, 5000);
        QCOMPARE(movie.state(), QMovie::Running);
    }

    void aPlainPngReadsAsOneFrame()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(drawFrame(growingBar, 2).save(&buffer, "png"));
        const ReadOut out = readAll(buffer.data());
        QCOMPARE(out.count, 1);
        QCOMPARE(out.frames.size(), 1);
        // Nothing is blended here, so the picture has to come back exactly, without the tolerance
        // used for animations.
        QCOMPARE(difference(out.frames.at(0), drawFrame(growingBar, 2)), 0);
    }

    void aBrokenFileGivesNoFrame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = m_dot.bytes;
        QVERIFY(good.size() > 200);
        const int actl = offsetOf(good, "acTL");
        // The second fcTL belongs to the second frame, the first one that may cover just a part of
        // the canvas.
        const int secondControl = offsetOf(good, "fcTL", 1);
        const int firstData = offsetOf(good, "fdAT");
        const int end = offsetOf(good, "IEND");
        QVERIFY(actl > 0 && secondControl > 0 && firstData > 0 && end > 0);

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("signature only") << good.left(8);
        // Signature, length and type take 16 bytes, so the cut falls right after the canvas width.
        QTest::newRow("cut inside the header") << good.left(20);
        QTest::newRow("cut inside the first frame data") << good.left(firstData + 20);
        // All frame data is complete here, and yet the file must be refused for want of its IEND.
        QTest::newRow("cut before the end chunk") << good.left(end);
        QTest::newRow("cut inside the end chunk") << good.left(end + 6);

        QByteArray inflated = good;
        // The length field lies outside the CRC, so it is overwritten directly, without
        // withField().
        qToBigEndian(quint32(qFromBigEndian<quint32>(good.constData() + firstData) + 5000), inflated.data() + firstData);
        QTest::newRow("frame data longer than the file") << inflated;
        QByteArray huge = good;
        // Taken as a signed 32-bit number this length is -16, so a bounds check done in 32 bits
        // could let it pass.
        qToBigEndian(quint32(0xFFFFFFF0u), huge.data() + firstData);
        QTest::newRow("chunk length near 4 GiB") << huge;
        QByteArray badCrc = good;
        // Offset 12 is past length, type and sequence number, so the first byte of compressed data
        // changes while the stored CRC stays as it was.
        badCrc[firstData + 12] = char(badCrc.at(firstData + 12) ^ 0x40);
        QTest::newRow("frame data with a wrong CRC") << badCrc;

        // fcTL data: sequence 0, width 4, height 8, x 12, y 16.
        QTest::newRow("frame wider than the canvas") << withField(good, secondControl, 4, 25);
        // An x of 23 leaves one column of the 24, too few for any frame wider than one pixel.
        QTest::newRow("frame past the right edge") << withField(good, secondControl, 12, 23);
        // Added in 32 bits, this y offset and a height of 9 would wrap to 8 and seem to lie inside
        // the canvas.
        QTest::newRow("frame offset past 4 GiB wrap") << withField(good, secondControl, 16, 0xFFFFFFFFu);
        QTest::newRow("frame of zero height") << withField(good, secondControl, 8, 0);
        QTest::newRow("more frames announced than present") << withField(good, actl, 0, 7);
        QTest::newRow("fewer frames announced than present") << withField(good, actl, 0, 5);
        // The second fcTL should carry 1, because the first took 0 and IDAT has no number.
        QTest::newRow("sequence number out of order") << withField(good, secondControl, 0, 9);
        // IHDR follows the signature at offset 8, with the width at 0 of its data and the height
        // at 4. The first frame still measures 24 by 24 and no longer fills the changed canvas.
        QTest::newRow("canvas larger than the first frame") << withField(good, 8, 0, 48);
        QTest::newRow("canvas of 8193 pixels") << withField(good, 8, 4, 8193);
    }
    void aBrokenFileGivesNoFrame()
    {
        QFETCH(QByteArray, bytes);
        const ReadOut out = readAll(bytes);
        QVERIFY(out.frames.isEmpty());
        QCOMPARE(out.count, 0);
        // The same bytes go to the parser directly: a refused file must leave no frames behind in
        // it, and asking for frame 0 must then give empty data.
        ApngFile file;
        QVERIFY(!file.parse(bytes));
        QCOMPARE(file.frameCount(), 0);
        QVERIFY(file.framePng(0).isEmpty());
    }

    void theIntactFixtureStillReads()
    {
        // The broken rows above are one change away from this file.
        ApngFile file;
        QVERIFY(file.parse(m_dot.bytes));
        QCOMPARE(file.frameCount(), 6);
        QCOMPARE(readAll(m_dot.bytes).frames.size(), 6);
    }
};

NERBO_TEST_MAIN(TestApngHandler)
#include "tst_apnghandler.moc"
