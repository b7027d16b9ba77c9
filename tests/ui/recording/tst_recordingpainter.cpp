#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/recording/RecordingPainter.h"

#include <QPainter>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kHeight = 60;
constexpr int kOffset = 4;
constexpr int kRate = 16000;
constexpr int kKept = 16000 * 5;
const QColor kBarColour(51, 51, 51);
const QColor kLineColour(8, 109, 230);

// A square tone of 200 Hz whose amplitude follows the envelope (0 to 1 over the time in
// seconds); full scale is 32767 up and -32768 down.
QVector<qint16> squareTone(double seconds, const std::function<double(double)> &envelope)
{
    QVector<qint16> samples(int(seconds * kRate));
    for (int i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const bool up = (i / 40) % 2 == 0;
        const double level = envelope(t);
        samples[i] = qint16(up ? std::lround(32767 * level) : std::lround(-32768 * level));
    }
    return samples;
}

QByteArray littleEndian(const QVector<qint16> &samples, int from, int count)
{
    QByteArray bytes;
    bytes.reserve(count * 2);
    for (int i = from; i < from + count; ++i) {
        const quint16 v = quint16(samples[i]);
        bytes.append(char(v & 0xff));
        bytes.append(char(v >> 8));
    }
    return bytes;
}

// Feeds both sides as the page does: 20 ms frames, far end then microphone.
void feed(RecordingPainter &painter, const QVector<qint16> &farEnd, const QVector<qint16> &microphone)
{
    const int total = std::max(farEnd.size(), microphone.size());
    for (int from = 0; from < total; from += 320) {
        if (from < farEnd.size())
            painter.appendByteData(littleEndian(farEnd, from, std::min(320, farEnd.size() - from)));
        if (from < microphone.size())
            painter.appendByteData2(littleEndian(microphone, from, std::min(320, microphone.size() - from)));
    }
}

// The last five seconds of a side, oldest first.
QVector<qint16> kept(const QVector<qint16> &side)
{
    return side.size() > kKept ? side.mid(side.size() - kKept) : side;
}

// The bar lengths in pixels the widget should draw, oldest bar first, from the test's own
// samples: the two sides averaged (a missing sample is silence), the bar's largest swing.
QVector<double> expectedBars(const QVector<qint16> &farEnd, const QVector<qint16> &microphone, int width, int height)
{
    const QVector<qint16> a = kept(farEnd);
    const QVector<qint16> b = kept(microphone);
    const int n = std::max(a.size(), b.size());
    const int perBar = std::max(1, kKept * 4 / width);
    const int bars = n / perBar;
    QVector<double> lengths;
    for (int bar = 0; bar + 1 < bars; ++bar) {
        int hi = 0;
        int lo = 0;
        for (int k = bar * perBar; k < (bar + 1) * perBar; ++k) {
            const int mixed = ((k < a.size() ? a[k] : 0) + (k < b.size() ? b[k] : 0)) / 2;
            hi = std::max(hi, mixed);
            lo = std::min(lo, mixed);
        }
        const double fraction = std::abs(hi) > std::abs(lo) ? hi / 32767.0 : -lo / 32768.0;
        lengths << height * fraction;
    }
    return lengths;
}

// How many pixels of a column carry the bar colour.
int barPixels(const QImage &image, int x)
{
    int count = 0;
    for (int y = 0; y < kHeight; ++y)
        if (WidgetGrab::distance(WidgetGrab::pixel(image, QPoint(x, y)), kBarColour) <= 8)
            ++count;
    return count;
}

// The translucent white band over the window's background.
QColor bandOver(const QColor &background)
{
    const double a = 163 / 255.0;
    auto mix = [a](int channel) { return int(std::lround(255 * a + channel * (1 - a))); };
    return QColor(mix(background.red()), mix(background.green()), mix(background.blue()));
}

// The page's settings of the waveform.
void likeThePage(RecordingPainter &painter, int width)
{
    painter.setFixedSize(width, kHeight);
    painter.setOffset(kOffset);
    painter.setDataColor(kBarColour);
    painter.setPlayLineColor(kLineColour);
    painter.setPlayLineWidth(1);
    painter.setPlayLineVisble(true);
}

// A waveform inside a window, as on the page (a mask needs a parent offscreen).
struct Shown
{
    explicit Shown(int width, bool pageSettings = true)
    {
        host.setFixedSize(width, kHeight);
        painter = new RecordingPainter(&host);
        if (pageSettings)
            likeThePage(*painter, width);
        else
            painter->setFixedSize(width, kHeight);
        host.show();
    }
    QWidget host;
    RecordingPainter *painter = nullptr; // child of host
};

class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

double flat(double)
{
    return 1.0;
}

double rising(double t)
{
    return std::min(1.0, t / 5.0);
}

double firstSecondOnly(double t)
{
    return t < 1.0 ? 1.0 : 0.0;
}

} // namespace

Q_DECLARE_METATYPE(std::function<double(double)>)

// The live waveform: what reaches the queues, the bars drawn from them, the play line and
// the rounded shape.
class TestRecordingPainter : public QObject
{
    Q_OBJECT

private slots:
    void barsFollowTheMixOfTheLastFiveSeconds_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("farEnd");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<std::function<double(double)>>("envelope");
        for (int width : {692, 1200}) {
            const QByteArray w = QByteArray::number(width);
            QTest::newRow(w + " one side, full scale") << width << 5.0 << true << false << std::function<double(double)>(flat);
            QTest::newRow(w + " microphone only, full scale") << width << 5.0 << false << true << std::function<double(double)>(flat);
            QTest::newRow(w + " both sides, full scale") << width << 5.0 << true << true << std::function<double(double)>(flat);
            QTest::newRow(w + " both sides, rising") << width << 5.0 << true << true << std::function<double(double)>(rising);
            QTest::newRow(w + " two seconds") << width << 2.0 << true << true << std::function<double(double)>(rising);
            QTest::newRow(w + " seven seconds, loud start dropped") << width << 7.0 << true << true
                                                                  << std::function<double(double)>(firstSecondOnly);
        }
    }
    void barsFollowTheMixOfTheLastFiveSeconds()
    {
        QFETCH(int, width);
        QFETCH(double, seconds);
        QFETCH(bool, farEnd);
        QFETCH(bool, microphone);
        QFETCH(std::function<double(double)>, envelope);
        Shown shown(width);
        RecordingPainter &painter = *shown.painter;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));

        const QVector<qint16> tone = squareTone(seconds, envelope);
        const QVector<qint16> a = farEnd ? tone : QVector<qint16>();
        const QVector<qint16> b = microphone ? tone : QVector<qint16>();
        feed(painter, a, b);
        QCOMPARE(painter.queuedSamples(0), std::min(a.size(), kKept));
        QCOMPARE(painter.queuedSamples(1), std::min(b.size(), kKept));

        const QImage image = WidgetGrab::grab(&painter, QStringLiteral("waveform"));
        QVERIFY(WidgetGrab::hasContent(image));
        const QVector<double> lengths = expectedBars(a, b, width, kHeight);
        const int bars = lengths.size() + 1;
        const int centre = width / 2;
        const int band = kHeight - 2 * kOffset;
        // Each bar as the painter's one-pixel line from the bar's length would draw it.
        QImage reference(width, band, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter lines(&reference);
            lines.setPen(QPen(kBarColour, 1, Qt::SolidLine, Qt::RoundCap));
            for (int bar = 0; bar < lengths.size(); ++bar) {
                const int x = centre - 2 * bars + 2 * bar;
                lines.drawLine(QPointF(x, (kHeight - lengths[bar]) / 2 - kOffset), QPointF(x, (kHeight + lengths[bar]) / 2 - kOffset));
            }
        }
        for (int bar = 0; bar < lengths.size(); ++bar) {
            const int x = centre - 2 * bars + 2 * bar;
            const int want = std::min(band, int(std::lround(lengths[bar])) + 1);
            const int got = barPixels(image, x);
            if (std::abs(got - want) > 2)
                QFAIL(qPrintable(QStringLiteral("bar %1 at x %2: %3 px, expected %4").arg(bar).arg(x).arg(got).arg(want)));
            for (int y = 0; y < band; ++y) {
                const bool drawn = WidgetGrab::distance(WidgetGrab::pixel(image, QPoint(x, y + kOffset)), kBarColour) <= 8;
                if (drawn != (qAlpha(reference.pixel(x, y)) > 0))
                    QFAIL(qPrintable(QStringLiteral("bar %1 at x %2: row %3 differs from the line").arg(bar).arg(x).arg(y)));
            }
            // Between two bars nothing of the bar colour.
            if (x + 1 < centre)
                QCOMPARE(barPixels(image, x + 1), 0);
        }
        // The newest bar stands 4 px left of the play line, nothing to its right.
        if (!lengths.isEmpty() && lengths.last() >= 2)
            QVERIFY(barPixels(image, centre - 4) > 0);
        for (int x = centre - 3; x < width; ++x)
            QCOMPARE(barPixels(image, x), 0);
        // Five seconds fill the left half from its first column.
        if (seconds >= 5 && lengths.first() >= 2)
            QVERIFY(barPixels(image, centre - 2 * bars) > 0);
        if (!farEnd || !microphone)
            QVERIFY(std::abs(lengths.first() - kHeight / 2.0) < 1);
    }

    void shortQueuesDrawNoBar_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("bars");
        // 692 px: 462 samples per bar.
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one bar's worth") << 462 << 0;
        QTest::newRow("just short of two") << 2 * 462 - 1 << 0;
        QTest::newRow("two bars' worth") << 2 * 462 << 1;
    }
    void shortQueuesDrawNoBar()
    {
        QFETCH(int, samples);
        QFETCH(int, bars);
        Shown shown(692);
        RecordingPainter &painter = *shown.painter;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        const QVector<qint16> tone = squareTone(1.0, flat).mid(0, samples);
        if (samples > 0)
            painter.appendByteData(littleEndian(tone, 0, samples));
        const QImage image = WidgetGrab::grab(&painter, QStringLiteral("short"));
        int columns = 0;
        for (int x = 0; x < 692; ++x)
            columns += barPixels(image, x) > 0 ? 1 : 0;
        QCOMPARE(columns, bars);
        if (bars == 1)
            QVERIFY(barPixels(image, 346 - 4) > 0);
        // The band, the dotted centre line and the play line are always there.
        // Above and below the band the window shows; in it the band, the dotted centre
        // line every other column and the play line in the middle.
        const QColor window = WidgetGrab::pixel(image, QPoint(100, 1));
        QCOMPARE(WidgetGrab::pixel(image, QPoint(100, kHeight - 2)), window);
        const QColor band = bandOver(window);
        QVERIFY(WidgetGrab::near(image, QPoint(100, kOffset), band, 3));
        QVERIFY(WidgetGrab::near(image, QPoint(100, kHeight - 1 - kOffset), band, 3));
        QVERIFY(WidgetGrab::near(image, QPoint(100, kHeight / 2), band, 3));
        QVERIFY(WidgetGrab::near(image, QPoint(101, kHeight / 2), QColor(187, 187, 187), 3));
        QVERIFY(WidgetGrab::near(image, QPoint(101, kHeight / 2 - 3), band, 3));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 20), kLineColour, 8));
        QVERIFY(WidgetGrab::near(image, QPoint(346, kOffset / 2), kLineColour, 8));
    }

    void onlySixteenBitSamplesAreQueuedButEveryAppendPaints_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("queued");
        QTest::newRow("16 bit, one frame") << 16 << QByteArray(640, '\x01') << 320;
        QTest::newRow("16 bit, odd last byte ignored") << 16 << QByteArray(5, '\x01') << 2;
        QTest::newRow("8 bit") << 8 << QByteArray(640, '\x01') << 0;
        QTest::newRow("24 bit") << 24 << QByteArray(642, '\x01') << 0;
    }
    void onlySixteenBitSamplesAreQueuedButEveryAppendPaints()
    {
        QFETCH(int, bits);
        QFETCH(QByteArray, bytes);
        QFETCH(int, queued);
        Shown shown(692);
        RecordingPainter &painter = *shown.painter;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        painter.setSampleBit(bits);
        PaintCounter counter;
        painter.installEventFilter(&counter);
        painter.appendByteData(bytes);
        QCOMPARE(counter.paints, 1);
        painter.appendByteData2(bytes);
        QCOMPARE(counter.paints, 2);
        QCOMPARE(painter.queuedSamples(0), queued);
        QCOMPARE(painter.queuedSamples(1), queued);
        // Setters and clearing paint nothing.
        painter.setOffset(2);
        painter.setDataColor(Qt::red);
        painter.setPlayLineColor(Qt::red);
        painter.setPlayLineWidth(3);
        painter.setPlayLineVisble(false);
        painter.clearAllData();
        QCOMPARE(counter.paints, 2);
        QCOMPARE(painter.queuedSamples(0), 0);
        QCOMPARE(painter.queuedSamples(1), 0);
    }

    void samplesAreSignedLittleEndian()
    {
        Shown shown(692);
        RecordingPainter &painter = *shown.painter;
        painter.setPlayLineVisble(false);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        // 0x8000 low byte first is -32768: a full bar on both sides; read big-endian it
        // would be 128, a dot.
        QByteArray frame;
        for (int i = 0; i < 2 * 462; ++i)
            frame.append(i % 2 ? QByteArray("\x00\x80", 2) : QByteArray("\x00\x00", 2));
        painter.appendByteData(frame);
        painter.appendByteData2(frame);
        const QImage image = WidgetGrab::grab(&painter, QStringLiteral("signed"));
        QCOMPARE(barPixels(image, 346 - 4), kHeight - 2 * kOffset);
    }

    void thePlayLineKeepsItsLastPictureWhileOff()
    {
        Shown shown(692);
        RecordingPainter &painter = *shown.painter;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        QImage image = WidgetGrab::grab(&painter, QStringLiteral("line-on"));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 30), kLineColour, 8));

        painter.setPlayLineColor(QColor(0xF6, 0x3C, 0x00));
        painter.setPlayLineVisble(false);
        image = WidgetGrab::grab(&painter, QStringLiteral("line-off"));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 30), kLineColour, 8));

        painter.setPlayLineVisble(true);
        image = WidgetGrab::grab(&painter, QStringLiteral("line-red"));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 30), QColor(0xF6, 0x3C, 0x00), 8));

        Shown never(692, false);
        never.painter->setOffset(kOffset);
        QVERIFY(QTest::qWaitForWindowExposed(&never.host));
        image = WidgetGrab::grab(never.painter, QStringLiteral("never-on"));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 30), bandOver(WidgetGrab::pixel(image, QPoint(100, 1))), 3));
    }

    void theShapeIsARoundedRectangle_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("692") << 692;
        QTest::newRow("1200") << 1200;
    }
    void theShapeIsARoundedRectangle()
    {
        QFETCH(int, width);
        Shown shown(width);
        RecordingPainter &painter = *shown.painter;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        painter.appendByteData(QByteArray(640, '\0'));
        const QRegion shape = painter.mask();
        for (const QPoint &corner : {QPoint(0, 0), QPoint(width - 1, 0), QPoint(0, kHeight - 1), QPoint(width - 1, kHeight - 1)})
            QVERIFY2(!shape.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        for (const QPoint &inside : {QPoint(8, 0), QPoint(0, 8), QPoint(width / 2, kHeight / 2), QPoint(width - 9, kHeight - 1)})
            QVERIFY2(shape.contains(inside), qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&painter, QStringLiteral("shape"))));
    }
};

NERBO_UI_TEST_MAIN(TestRecordingPainter)
#include "tst_recordingpainter.moc"
