// The icon generator's GIF encoder, read back by Qt's own GIF reader.

#include "resources/tools/GifWriter.h"

#include "support/TestMain.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QRandomGenerator>

namespace {

// The bytes come in by value because QBuffer needs a non-const array and reads from it directly,
// so this local copy has to live as long as the reader does.
QVector<QImage> readFrames(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QVector<QImage> frames;
    QImage image;
    // read() gives false at the end of the stream and on a decoding error alike. A broken stream
    // therefore shows up only as too few frames, which the callers catch by comparing the count.
    while (reader.read(&image))
        frames.append(image.convertToFormat(QImage::Format_ARGB32));
    return frames;
}

// Opaque pixels must match exactly, transparent ones stay transparent.
void compareImages(const QImage &written, const QImage &read)
{
    // The size comes first because the loops index both images with the written one's coordinates.
    // A failed check leaves only this helper, and the calling test goes on.
    QCOMPARE(read.size(), written.size());
    const QImage w = written.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x) {
            // GIF has no partial alpha: below 128 a pixel must come back fully transparent, and
            // from 128 up it must come back opaque, hence the forced 0xFF alpha on the written
            // side.
            const QRgb a = w.pixel(x, y);
            const QRgb b = read.pixel(x, y);
            if (qAlpha(a) < 128)
                QVERIFY2(qAlpha(b) == 0, qPrintable(QStringLiteral("(%1,%2) not transparent").arg(x).arg(y)));
            else
                QVERIFY2((a | 0xFF000000u) == b, qPrintable(QStringLiteral("(%1,%2): %3 read as %4").arg(x).arg(y).arg(a, 8, 16).arg(b, 8, 16)));
        }
}

} // namespace

class TestGifWriter : public QObject
{
    Q_OBJECT

private slots:
    void framesReadBackPixelForPixel_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("colours");
        QTest::addColumn<int>("frames");
        QTest::newRow("one small frame") << 4 << 3 << 1;
        QTest::newRow("spinner") << 64 << 8 << 6;
        // Random pixels fill the code table, so the encoder must clear it and start again.
        QTest::newRow("table fills") << 200 << 250 << 2;
        QTest::newRow("odd size") << 37 << 17 << 3;
    }

    void framesReadBackPixelForPixel()
    {
        QFETCH(int, side);
        QFETCH(int, colours);
        QFETCH(int, frames);
        // The seed follows from the row, such as 64008 for side 64 with 8 colours, so a failing
        // row fails on the same pixels again.
        QRandomGenerator random(side * 1000 + colours);
        QVector<QRgb> palette;
        for (int i = 0; i < colours; ++i)
            palette.append(qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
        QVector<QImage> images;
        for (int f = 0; f < frames; ++f) {
            // One row taller than wide, so an encoder that swaps width and height fails the size
            // check.
            QImage image(side, side + 1, QImage::Format_ARGB32);
            // Every fifth diagonal is transparent and moves with the frame: pixel (0,0) is clear
            // in frame 0, (4,0) in frame 1. A previous frame showing through would be seen there.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, (x + y + f) % 5 == 0 ? 0u : palette.at(random.bounded(colours)));
            images.append(image);
        }
        const QVector<QImage> read = readFrames(GifWriter::encode(images, 80));
        QCOMPARE(read.size(), frames);
        for (int f = 0; f < frames; ++f)
            compareImages(images.at(f), read.at(f));
    }

    void manyColoursAreReducedToTheCube()
    {
        // 32 by 32 distinct colours make 1024, more than the 256 a GIF colour table holds. The
        // expected values are multiples of 51: 200 / 51 is about 3.9, so it becomes 4 * 51 = 204.
        QImage image(32, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                image.setPixel(x, y, qRgb(x * 8, y * 8, 200));
        const QVector<QImage> read = readFrames(GifWriter::encode({image}, 100));
        QCOMPARE(read.size(), 1);
        const QRgb c = read.first().pixel(31, 0);
        QCOMPARE(qRed(c), 255); // 248 rounds to the cube's top step
        QCOMPARE(qBlue(c), 204);
        QCOMPARE(qGreen(read.first().pixel(0, 0)), 0);
    }

    void movieLoopsOverEveryFrameAtItsDelay()
    {
        QVector<QImage> images;
        for (int f = 0; f < 4; ++f) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.fillRect(f * 4, 0, 4, 16, Qt::blue);
            images.append(image);
        }
        QByteArray bytes = GifWriter::encode(images, 120);
        QBuffer buffer(&bytes);
        QMovie movie(&buffer, "gif");
        QVERIFY(movie.isValid());
        QCOMPARE(movie.frameCount(), 4);
        QCOMPARE(movie.loopCount(), -1);
        QVERIFY(movie.jumpToFrame(0));
        QCOMPARE(movie.currentFrameNumber(), 0);

        // The delay stored with each frame; the movie's own next delay is less the time it
        // took to read the frame, so it follows the clock.
        QBuffer frames(&bytes);
        // A second buffer over the same bytes has its own position, so this reading does not move
        // the movie's.
        QVERIFY(frames.open(QIODevice::ReadOnly));
        QImageReader reader(&frames, "gif");
        QList<int> delays;
        QImage frame;
        while (reader.read(&frame))
            delays << reader.nextImageDelay();
        QCOMPARE(delays, (QList<int>{120, 120, 120, 120}));
    }

    void unusableInputGivesNothing()
    {
        // Both an empty list and frames of unequal size give an empty array.
        QCOMPARE(GifWriter::encode({}, 100), QByteArray());
        QCOMPARE(GifWriter::encode({QImage(4, 4, QImage::Format_ARGB32), QImage(5, 4, QImage::Format_ARGB32)}, 100), QByteArray());
    }
};

NERBO_TEST_MAIN(TestGifWriter)
#include "tst_gifwriter.moc"
