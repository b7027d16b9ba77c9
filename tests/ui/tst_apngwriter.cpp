// The icon generator's APNG encoder, read back by the program's reader and by apngdis.

#include "resources/tools/ApngWriter.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QtPlugin>

// A statically linked Qt plugin has to be imported by name; without this QImageReader would not
// find the "apng" format from it.
Q_IMPORT_PLUGIN(ApngPlugin)

namespace {

QVector<QImage> drawn(int side, int frames)
{
    QVector<QImage> images;
    // The seed comes from the arguments, so a row draws the same pictures in every run: side 40
    // with 12 frames gives 40 * 31 + 12 = 1252.
    QRandomGenerator random(side * 31 + frames);
    for (int i = 0; i < frames; ++i) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // Smoothed edges have partial alpha, so besides opaque and empty areas the frames contain
        // translucent pixels that must survive the round trip.
        p.setRenderHint(QPainter::Antialiasing);
        for (int k = 0; k < 5; ++k) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgb(random.generate() | 0x20000000u));
            p.drawEllipse(QPointF(random.bounded(side), random.bounded(side)), side / 5.0, side / 6.0);
        }
        images.append(image);
    }
    return images;
}

// Equal where either is visible; colours of fully transparent pixels do not count.
bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p != q && !(qAlpha(p) == 0 && qAlpha(q) == 0))
                return false;
        }
    return true;
}

} // namespace

class TestApngWriter : public QObject
{
    Q_OBJECT

private slots:
    void framesReadBackExactly_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("delayMs");
        // The rows include both ends of the accepted delay, 0 and 65535; unusableInputGivesNothing
        // tries the values just outside, -1 and 65536.
        QTest::newRow("one frame") << 8 << 1 << 0;
        QTest::newRow("spinner") << 40 << 12 << 80;
        QTest::newRow("odd size, long delay") << 37 << 3 << 65535;
    }
    void framesReadBackExactly()
    {
        QFETCH(int, side);
        QFETCH(int, frames);
        QFETCH(int, delayMs);
        const QVector<QImage> images = drawn(side, frames);
        QByteArray bytes = ApngWriter::encode(images, delayMs);
        QVERIFY(!bytes.isEmpty());

        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "apng");
        QCOMPARE(reader.imageCount(), frames);
        // QImageReader reports an animation that repeats for ever as -1.
        QCOMPARE(reader.loopCount(), -1);
        for (int i = 0; i < frames; ++i) {
            const QImage frame = reader.read().convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(samePixels(frame, images.at(i)), qPrintable(QStringLiteral("frame %1").arg(i)));
            // Asked after read(), so the delay belongs to the frame just read.
            QCOMPARE(reader.nextImageDelay(), delayMs);
        }
        // Reading past the last frame must fail and not begin again at the first, although the
        // animation loops.
        QVERIFY(reader.read().isNull());

        // An outside reader agrees.
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("split%1").arg(side));
        QFile file(folder + QStringLiteral("/anim.png"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes the buffered bytes; apngdis, a separate process, could otherwise find a
        // shortened file.
        file.close();
        QProcess apngdis;
        // The frames are looked up in this folder later. Its name contains the side, which differs
        // in each row, so files of two rows cannot mix.
        apngdis.setWorkingDirectory(folder);
        apngdis.start(QStringLiteral("apngdis"), {QStringLiteral("anim.png")});
        QVERIFY(apngdis.waitForFinished(30000));
        QCOMPARE(apngdis.exitCode(), 0);
        // apngdis numbers its frames with as many digits as the count has.
        const int digits = QString::number(frames).size();
        for (int i = 0; i < frames; ++i) {
            // Numbering starts at 1, hence i + 1. With 12 frames the first is apngframe01, with 3
            // frames apngframe1.
            const QString name = folder + QStringLiteral("/apngframe%1").arg(i + 1, digits, 10, QLatin1Char('0'));
            QVERIFY(samePixels(QImage(name + QStringLiteral(".png")).convertToFormat(QImage::Format_ARGB32), images.at(i)));
            QFile delay(name + QStringLiteral(".txt"));
            QVERIFY(delay.open(QIODevice::ReadOnly));
            // The delay is a fraction of a second with 1000 below the line, so 80 ms reads
            // delay=80/1000.
            QCOMPARE(QString::fromLatin1(delay.readAll()).trimmed(), QStringLiteral("delay=%1/1000").arg(delayMs));
        }
    }

    // The encoder answers with an empty array to no frames, frames of unequal size and a delay
    // outside 0 to 65535, so callers have to test for empty bytes.
    void unusableInputGivesNothing()
    {
        QVERIFY(ApngWriter::encode({}, 80).isEmpty());
        QVERIFY(ApngWriter::encode({QImage(4, 4, QImage::Format_ARGB32), QImage(4, 5, QImage::Format_ARGB32)}, 80).isEmpty());
        QVERIFY(ApngWriter::encode(drawn(4, 1), -1).isEmpty());
        QVERIFY(ApngWriter::encode(drawn(4, 1), 65536).isEmpty());
    }
};

NERBO_TEST_MAIN(TestApngWriter)
#include "tst_apngwriter.moc"
