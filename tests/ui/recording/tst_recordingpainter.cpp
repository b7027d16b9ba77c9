/*
 * Checks the live waveform widget against pictures the test works out for itself. Generated tones
 * are cut into little-endian 16-bit frames and appended to the widget; its picture is then
 * compared with bar lengths computed from the samples, or pixel by pixel with ReferenceWaveform,
 * which draws everything anew on each paint. The widget plans its paints, so a test must wait
 * until paintPending() is false before it compares. DenseScreen repeats the pixel comparison at
 * twice the density by replaying the paints the window gets.
 */
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/recording/RecordingPainter.h"

#include <QBitmap>
#include <QPainter>
#include <QQueue>
#include <QScreen>
#include <QVector>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// With these two values the band in which the bars are drawn is 60 - 2 * 4 = 52 px high, so a bar
// of the full 60 px is cut at both ends.
constexpr int kHeight = 60;
constexpr int kOffset = 4;
constexpr int kRate = 16000;
// Samples each side keeps: 80000, five seconds at kRate. Older ones are dropped from the front.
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
        // 40 samples up and 40 down make a period of 80, which at 16000 samples a second is 200
        // Hz.
        const bool up = (i / 40) % 2 == 0;
        const double level = envelope(t);
        // The two halves are scaled apart because the 16-bit range is not symmetric. With a level
        // from 0 to 1 neither product leaves the range.
        samples[i] = qint16(up ? std::lround(32767 * level) : std::lround(-32768 * level));
    }
    return samples;
}

// count samples of a square tone of the period in samples whose amplitude follows the envelope.
QVector<qint16> tone(int count, const std::function<double(double)> &envelope, int period)
{
    QVector<qint16> samples(count);
    for (int i = 0; i < count; ++i) {
        const double level = envelope(double(i) / kRate);
        // The half period is a whole number of samples, so an odd period is rounded down: 57 gives
        // halves of 28 samples and a real period of 56.
        samples[i] = qint16((i / (period / 2)) % 2 == 0 ? std::lround(32767 * level) : std::lround(-32768 * level));
    }
    return samples;
}

// The caller keeps from + count within the samples; the loops below cut the last frame short with
// std::min.
QByteArray littleEndian(const QVector<qint16> &samples, int from, int count)
{
    QByteArray bytes;
    bytes.reserve(count * 2);
    for (int i = from; i < from + count; ++i) {
        // Unsigned, so that the shift brings in no sign bits: -2 becomes 0xFFFE and goes out as FE
        // FF.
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
    // 320 samples are 20 ms at kRate, or 640 bytes. A side that ends earlier simply gets no more
    // frames.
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
    // The longer side decides how many bars there are. Both sides are read from their oldest kept
    // sample, so the shorter one is silent at the newest end.
    const int n = std::max(a.size(), b.size());
    // Samples in one bar: 320000 / 692 = 462 at width 692 and 266 at width 1200, rounded down. The
    // lower bound of 1 keeps the division below valid for very wide widgets.
    const int perBar = std::max(1, kKept * 4 / width);
    const int bars = n / perBar;
    QVector<double> lengths;
    // The newest whole bar is left out: 80000 samples at 462 each make 173 bars, of which 172 are
    // returned. Samples that do not fill a bar are ignored as well.
    for (int bar = 0; bar + 1 < bars; ++bar) {
        int hi = 0;
        int lo = 0;
        for (int k = bar * perBar; k < (bar + 1) * perBar; ++k) {
            // The sum is taken in int, so two full-scale samples do not overflow. A side that is
            // silent still counts in the average and halves the other: 32767 becomes 16383.
            const int mixed = ((k < a.size() ? a[k] : 0) + (k < b.size() ? b[k] : 0)) / 2;
            hi = std::max(hi, mixed);
            lo = std::min(lo, mixed);
        }
        // Each direction is divided by its own full scale, so both reach 1.0. One side alone at
        // full scale gives -16384 / 32768, half the height; on a tie the lower swing is taken.
        const double fraction = std::abs(hi) > std::abs(lo) ? hi / 32767.0 : -lo / 32768.0;
        lengths << height * fraction;
    }
    return lengths;
}

// How many pixels of a column carry the bar colour.
int barPixels(const QImage &image, int x)
{
    // Looks at the full kHeight rows, so it is meant for the pictures of a Shown. The tolerance of
    // 8 allows for small colour differences.
    int count = 0;
    for (int y = 0; y < kHeight; ++y)
        if (WidgetGrab::distance(WidgetGrab::pixel(image, QPoint(x, y)), kBarColour) <= 8)
            ++count;
    return count;
}

// The translucent white band over the window's background.
QColor bandOver(const QColor &background)
{
    // Source-over blending with an alpha of 163 out of 255: a channel of 0 becomes 163 and one of
    // 255 stays 255. Callers compare with a tolerance of 3 for the painter's own rounding.
    const double a = 163 / 255.0;
    auto mix = [a](int channel) { return int(std::lround(255 * a + channel * (1 - a))); };
    return QColor(mix(background.red()), mix(background.green()), mix(background.blue()));
}

// The page's settings of the waveform.
void likeThePage(RecordingPainter &painter, int width, int height = kHeight)
{
    // The overload for ReferenceWaveform below sets the same values. The two must stay in step, or
    // the pixel comparisons fail for the settings alone.
    painter.setFixedSize(width, height);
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
        // Without the page's settings the widget keeps its own defaults, which a test needs to see
        // a play line that was never switched on.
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
    // Counts the paint and lets it through: returning true would keep it from the widget, which
    // would then not be drawn at all.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Today's waveform, drawn straight from its algorithm, to compare the widget with: two
// queues of the last five seconds, and a paint that builds the band, the bars (each the
// data pen's line) and the play line anew and composes them inside the rounded shape. It
// paints when asked (repaint), not on every append.
class ReferenceWaveform : public QWidget
{
public:
    explicit ReferenceWaveform(QWidget *parent) : QWidget(parent) {}

    void append(bool second, const QByteArray &bytes)
    {
        QQueue<qint16> &queue = second ? data2 : data;
        // Stops before an odd last byte. The casts to uchar keep a high byte from being
        // sign-extended: 00 80 becomes 0x8000, which is -32768.
        for (int i = 0; i + 1 < bytes.size(); i += 2)
            queue.enqueue(qint16(quint16(uchar(bytes[i])) | quint16(uchar(bytes[i + 1])) << 8));
        while (queue.size() > kKept)
            queue.dequeue();
    }

    // The far end's samples, oldest first, with the microphone's in data2. Both are public so that
    // tests can compare their sizes with the widget's and clear them.
    QQueue<qint16> data;
    QQueue<qint16> data2;
    int offset = 0;
    QColor dataColour = Qt::black;
    QColor lineColour = Qt::black;
    int lineWidth = 1;
    bool lineShown = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int w = width();
        const int h = height();
        const int o = offset;
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        // The band's pixmaps are shorter than the widget by the offset at top and bottom, which is
        // why the y values drawn into them are reduced by o.
        QPixmap background(w, h - 2 * o);
        background.fill(QColor(255, 255, 255, 163));
        {
            QPainter dots(&background);
            dots.setPen(QPen(QColor(187, 187, 187), 1, Qt::SolidLine, Qt::RoundCap));
            // Dots on the odd columns only. At a height of 188 and an offset of 4 each runs from
            // 89.5 to 90.5 inside the band.
            for (int x = 1; x < w; x += 2)
                dots.drawLine(QPointF(x, h / 2.0 - 0.5 - o), QPointF(x, h / 2.0 + 0.5 - o));
        }

        QPixmap bars(w, h - 2 * o);
        bars.fill(Qt::transparent);
        const int n = std::max(data.size(), data2.size());
        if (n > 0) {
            QPainter lines(&bars);
            lines.setPen(QPen(dataColour, 1, Qt::SolidLine, Qt::RoundCap));
            const int s = std::max(1, kRate * 5 * 4 / w);
            const int count = n / s;
            // Same rule as expectedBars(): the newest whole bar is not drawn.
            for (int b = 0; b + 1 < count; ++b) {
                int hi = 0;
                int lo = 0;
                for (int k = b * s; k < b * s + s; ++k) {
                    const int mixed = ((k < data.size() ? data[k] : 0) + (k < data2.size() ? data2[k] : 0)) / 2;
                    hi = std::max(hi, mixed);
                    lo = std::min(lo, mixed);
                }
                const int peak = std::abs(hi) > std::abs(lo) ? hi : lo;
                // Silence takes the second branch and gives a length of 0. The line then starts
                // and ends at one point, which still leaves a dot.
                const double fraction = peak > 0 ? std::abs(peak) / 32767.0 : std::abs(peak) / 32768.0;
                // Scaled to the whole height, not the band's, so loud bars are cut off at the
                // band's edges.
                const double length = h * fraction;
                // Bars stand two columns apart and grow towards the middle. At width 692 with 173
                // bars the first is at 346 - 346 = 0 and the last drawn, b = 171, at 342, four
                // columns left of the centre.
                const int x = w / 2 - 2 * count + 2 * b;
                lines.drawLine(QPointF(x, (h - length) / 2 - o), QPointF(x, (h + length) / 2 - o));
            }
        }

        // The layer is rebuilt only while the line is shown. Switched off, the last picture stays
        // and is still drawn below; before the first switch-on the pixmap is null and draws
        // nothing.
        if (lineShown) {
            m_lineLayer = QPixmap(w, h);
            m_lineLayer.fill(Qt::transparent);
            QPainter line(&m_lineLayer);
            const int c = w / 2;
            // A faint dark stroke three pixels wide goes down first, and the coloured line is
            // drawn over it.
            line.setPen(QPen(QColor(0, 0, 0, 20), 3, Qt::SolidLine, Qt::RoundCap));
            line.drawLine(c, 0, c, h);
            line.setPen(QPen(lineColour, lineWidth, Qt::SolidLine, Qt::RoundCap));
            line.drawLine(c, o / 2, c, h - o / 2);
        }

        // A QRect built from two points includes both, so its height is h - 2 * o, the same as the
        // pixmaps'.
        const QRect band(QPoint(0, o), QPoint(w - 1, h - 1 - o));
        painter.drawPixmap(band, background);
        painter.drawPixmap(band, bars);
        painter.drawPixmap(0, 0, m_lineLayer);
        painter.end();

        // The mask depends on the size alone and is set only when that changes. Setting it
        // uncovers parts of the window and so asks for more painting, which should not follow from
        // every paint.
        if (m_maskSize != size()) {
            QBitmap shape(size());
            shape.clear();
            QPainter round(&shape);
            round.setRenderHint(QPainter::Antialiasing);
            round.setPen(Qt::NoPen);
            round.setBrush(Qt::color1);
            round.drawRoundedRect(QRectF(0, 0, w, h), 8, 8, Qt::AbsoluteSize);
            round.end();
            m_maskSize = size();
            setMask(shape);
        }
    }

private:
    QPixmap m_lineLayer;
    QSize m_maskSize;
};

// The wave container's grey with a pattern in it, as under the page's picture: a backdrop
// taken from the wrong place shows.
QPixmap patternedGrey()
{
    QImage tile(6, 6, QImage::Format_RGB32);
    tile.fill(QColor(0xDD, 0xDD, 0xDD));
    // One coloured pixel in every row and every column of the tile: rows 0 to 5 get columns 0, 5,
    // 4, 3, 2, 1. Moving the backdrop sideways or up and down by one to five pixels therefore
    // changes it.
    for (int i = 0; i < 6; ++i)
        tile.setPixelColor(i, (i * 5) % 6, QColor(0xB0, 0xC4, 0xE8));
    return QPixmap::fromImage(tile);
}

// A window of the page's wave container holding a waveform of the page's settings.
template <typename Waveform>
struct Container
{
    Container(int width, int height)
    {
        window.setFixedSize(width, height);
        // The window fills its whole area from the palette before its children paint. Being a
        // template, the container gives both kinds of waveform exactly the same surroundings.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setBrush(QPalette::Window, patternedGrey());
        window.setPalette(palette);
        waveform = new Waveform(&window);
        waveform->setFixedSize(width, height);
    }
    QWidget window;
    Waveform *waveform = nullptr; // child of window
};

// The counterpart of the RecordingPainter overload; the size is left to Container.
void likeThePage(ReferenceWaveform &waveform)
{
    waveform.offset = kOffset;
    waveform.dataColour = kBarColour;
    waveform.lineColour = kLineColour;
    waveform.lineWidth = 1;
    waveform.lineShown = true;
}

// What the window's backing store holds: what the user sees, in device pixels.
QImage onScreen(QWidget *window)
{
    // Converted to a format without alpha, so that two grabs can be compared by their pixel
    // values.
    return window->screen()
        ->grabWindow(window->winId(), 0, 0, window->width(), window->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The window painted afresh at a device pixel ratio.
QImage renderedAt(QWidget *window, qreal ratio)
{
    QImage image(window->size() * ratio, QImage::Format_RGB32);
    // Set before rendering, so the window draws in its logical coordinates: 792 x 188 at ratio 2
    // fills an image of 1584 x 376.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    window->render(&image);
    return image;
}

// The window as a screen of twice the density holds it: pictured once, then every paint the
// window gets is made again into the picture, for the region it covered.
class DenseScreen : public QObject
{
public:
    // The first picture is rendered while the members are initialised, before the filters are
    // installed, so its own paints are not recorded as new ones.
    DenseScreen(QWidget *window, QWidget *waveform) : m_window(window), m_picture(renderedAt(window, 2))
    {
        window->installEventFilter(this);
        waveform->installEventFilter(this);
    }

    // Call before anything that changes what the window would show.
    const QImage &picture()
    {
        // The replay draws with the state the widgets have now. If that state changed after the
        // recorded paint, the picture would show the change too early, or show it where the real
        // window does not.
        if (!m_dirty.isEmpty()) {
            const QRegion dirty = m_dirty;
            m_dirty = QRegion();
            // Rendering sends paint events through the same filters. The flag keeps them from
            // being recorded, otherwise every replay would leave a region for the next.
            m_replaying = true;
            // render() puts the region's top left corner at the given offset, so passing that same
            // corner keeps the pixels where they belong.
            m_window->render(&m_picture, dirty.boundingRect().topLeft(), dirty);
            m_replaying = false;
        }
        return m_picture;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_replaying) {
            // A paint event's region is in the coordinates of the widget it is sent to, while
            // m_dirty is in the window's.
            const QPoint at = static_cast<QWidget *>(watched)->mapTo(m_window, QPoint(0, 0));
            m_dirty += static_cast<QPaintEvent *>(event)->region().translated(at);
        }
        return false;
    }

private:
    QWidget *m_window; // not owned
    QImage m_picture;
    QRegion m_dirty;
    bool m_replaying = false;
};

// Empty when both pictures are the same, else where they first differ; both are saved then.
QString firstDifference(const QImage &expected, const QImage &actual, const QString &name)
{
    QString difference;
    if (expected.size() != actual.size()) {
        difference = QStringLiteral("sizes %1x%2 and %3x%4")
                         .arg(expected.width()).arg(expected.height()).arg(actual.width()).arg(actual.height());
    } else {
        // Both loops stop at the first difference, counted row by row in device pixels. In the
        // message the actual colour comes first, then the expected one.
        for (int y = 0; y < expected.height() && difference.isEmpty(); ++y)
            for (int x = 0; x < expected.width() && difference.isEmpty(); ++x)
                if (expected.pixel(x, y) != actual.pixel(x, y))
                    difference = QStringLiteral("device pixel (%1, %2): %3, today's drawing %4")
                                     .arg(x).arg(y)
                                     .arg(QColor(actual.pixel(x, y)).name(), QColor(expected.pixel(x, y)).name());
    }
    if (!difference.isEmpty()) {
        WidgetGrab::save(expected, name + QStringLiteral("-today"));
        WidgetGrab::save(actual, name);
    }
    return difference;
}

double flat(double)
{
    return 1.0;
}

double rising(double t)
{
    // Reaches full level at five seconds and stays there. After two seconds it is at 0.4.
    return std::min(1.0, t / 5.0);
}

double firstSecondOnly(double t)
{
    // After six seconds exactly 16000 samples a side have been dropped, which is all of the loud
    // second; only silence is left in the queues.
    return t < 1.0 ? 1.0 : 0.0;
}

} // namespace

// Needed for QTest to carry the envelope in a data column. It stands outside the namespace and
// before the first use of the type.
Q_DECLARE_METATYPE(std::function<double(double)>)

// The live waveform: what reaches the queues, the bars drawn from them, the play line and
// the rounded shape.
class TestRecordingPainter : public QObject
{
    Q_OBJECT

private slots:
    // A run at a display scale (QT_SCALE_FACTOR, as the program sets it) tests the screen of
    // that density only where the waveform's device pixel ratio is that scale.
    void initTestCase()
    {
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
        // Without the variable there is no density to hold the run to.
        if (scale.isEmpty())
            return;
        bool number = false;
        const qreal asked = scale.toDouble(&number);
        QVERIFY2(number, qPrintable(QStringLiteral("QT_SCALE_FACTOR=%1 is no number").arg(scale)));
        // The window has to be on a screen before its ratio means anything. A failure here ends
        // the run before any other test, so none passes at another density than the one asked for.
        Shown shown(692);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        const qreal ratio = shown.painter->devicePixelRatioF();
        QVERIFY2(qFuzzyCompare(ratio, asked),
                 qPrintable(QStringLiteral("QT_SCALE_FACTOR=%1 did not take: the waveform's device pixel ratio is %2")
                                .arg(scale).arg(ratio)));
    }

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
            // 32000 samples make 69 bars at width 692, so 68 are drawn and the left part of the
            // band stays empty.
            QTest::newRow(w + " two seconds") << width << 2.0 << true << true << std::function<double(double)>(rising);
            // The first two seconds are dropped, and the loud one with them. What is left is
            // silence, drawn as dots.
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
        // The queues must already be trimmed after the appends, whether or not a paint has come in
        // between.
        QCOMPARE(painter.queuedSamples(0), std::min(a.size(), kKept));
        QCOMPARE(painter.queuedSamples(1), std::min(b.size(), kKept));

        const QImage image = WidgetGrab::grab(&painter, QStringLiteral("waveform"));
        QVERIFY(WidgetGrab::hasContent(image));
        const QVector<double> lengths = expectedBars(a, b, width, kHeight);
        // One more than the bars drawn, because the newest whole one is left out; the positions
        // are counted from this number.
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
            // A line of length L touches about L + 1 rows, and no more than the band has. Full
            // scale gives 61 cut to 52, one side alone 30 + 1 = 31.
            const int want = std::min(band, int(std::lround(lengths[bar])) + 1);
            const int got = barPixels(image, x);
            if (std::abs(got - want) > 2)
                QFAIL(qPrintable(QStringLiteral("bar %1 at x %2: %3 px, expected %4").arg(bar).arg(x).arg(got).arg(want)));
            for (int y = 0; y < band; ++y) {
                // Row y of the reference is row y + kOffset of the widget, because the reference
                // covers only the band.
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
        // The range includes the play line's own columns: its blue is too far from the bar colour
        // to be counted.
        for (int x = centre - 3; x < width; ++x)
            QCOMPARE(barPixels(image, x), 0);
        // Five seconds fill the left half from its first column.
        if (seconds >= 5 && lengths.first() >= 2)
            QVERIFY(barPixels(image, centre - 2 * bars) > 0);
        // These rows use the flat envelope, so averaging with a silent side must give half the
        // height, 30 px.
        if (!farEnd || !microphone)
            QVERIFY(std::abs(lengths.first() - kHeight / 2.0) < 1);
    }

    void shortQueuesDrawNoBar_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("bars");
        // 692 px: 462 samples per bar.
        QTest::newRow("empty") << 0 << 0;
        // One whole bar is the newest and therefore not drawn. 923 samples are still one whole
        // bar; 924 make two, and the older of them appears.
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
        // Columns are counted rather than positions, so a bar drawn anywhere would be noticed.
        // Silence would not do for this test, hence the full-scale tone.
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
        // The dots stand on odd columns, so 101 has one while its neighbour 100 shows the plain
        // band.
        QVERIFY(WidgetGrab::near(image, QPoint(101, kHeight / 2), QColor(187, 187, 187), 3));
        QVERIFY(WidgetGrab::near(image, QPoint(101, kHeight / 2 - 3), band, 3));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 20), kLineColour, 8));
        // Row 2 lies above the band, which starts at row 4. The play line reaches beyond the band
        // by half the offset.
        QVERIFY(WidgetGrab::near(image, QPoint(346, kOffset / 2), kLineColour, 8));
    }

    void onlySixteenBitSamplesAreQueuedAndAppendsPlanOnePaint_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("queued");
        QTest::newRow("16 bit, one frame") << 16 << QByteArray(640, '\x01') << 320;
        QTest::newRow("16 bit, odd last byte ignored") << 16 << QByteArray(5, '\x01') << 2;
        QTest::newRow("8 bit") << 8 << QByteArray(640, '\x01') << 0;
        // 642 bytes divide evenly into both 16-bit and 24-bit samples, so only the bit depth can
        // be the reason that nothing is queued.
        QTest::newRow("24 bit") << 24 << QByteArray(642, '\x01') << 0;
    }
    void onlySixteenBitSamplesAreQueuedAndAppendsPlanOnePaint()
    {
        QFETCH(int, bits);
        QFETCH(QByteArray, bytes);
        QFETCH(int, queued);
        Shown shown(692);
        RecordingPainter &painter = *shown.painter;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        painter.setSampleBit(bits);
        painter.repaint(); // the last frame starts now
        PaintCounter counter;
        // Installed after the repaint above, so that paint is not counted.
        painter.installEventFilter(&counter);

        // Within one frame, however many appends come, no paint; the frame's end paints once.
        painter.setFrameInterval(3600000);
        // Each append is followed by a turn of the event loop, which would deliver a paint that
        // was planned too early.
        for (int i = 0; i < 10; ++i) {
            painter.appendByteData(bytes);
            painter.appendByteData2(bytes);
            QCoreApplication::processEvents();
        }
        // This holds for the 8 and 24 bit rows too: an append plans a paint even when it queues
        // nothing.
        QVERIFY(painter.paintPending());
        QCOMPARE(counter.paints, 0);
        const int kept = std::min(10 * queued, kKept);
        QCOMPARE(painter.queuedSamples(0), kept);
        QCOMPARE(painter.queuedSamples(1), kept);
        // The planned paint was up to an hour away. Shortening the interval has to bring it
        // forward, or the wait below would time out.
        painter.setFrameInterval(0);
        QTRY_VERIFY(!painter.paintPending());
        QCOMPARE(counter.paints, 1);

        // Setters and clearing plan and paint nothing.
        painter.setOffset(2);
        painter.setDataColor(Qt::red);
        painter.setPlayLineColor(Qt::red);
        painter.setPlayLineWidth(3);
        painter.setPlayLineVisble(false);
        painter.clearAllData();
        QCoreApplication::processEvents();
        QVERIFY(!painter.paintPending());
        QCOMPARE(counter.paints, 1);
        QCOMPARE(painter.queuedSamples(0), 0);
        QCOMPARE(painter.queuedSamples(1), 0);

        // The next append paints again, as soon as the last paint is a frame old.
        painter.appendByteData(bytes);
        QTRY_VERIFY(!painter.paintPending());
        QCOMPARE(counter.paints, 2);
    }

    void theDefaultFrameIsOneOfTheScreens()
    {
        Shown shown(692);
        const qreal rate = shown.painter->screen()->refreshRate();
        QVERIFY(rate >= 1);
        // Rounded up to whole milliseconds, so the widget never paints faster than the screen: 60
        // Hz gives 17 ms.
        QCOMPARE(shown.painter->frameInterval(), qCeil(1000 / rate));
        shown.painter->setFrameInterval(5);
        QCOMPARE(shown.painter->frameInterval(), 5);
    }

    // What the window shows after each second of a feed, painted frame by frame as the
    // samples come, on this screen and on one of twice the pixel density, is what today's
    // drawing shows for the same queues, pixel for pixel.
    void eachPaintShowsWhatTodaysDrawingShows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("farEnd");
        QTest::addColumn<int>("microphone");
        QTest::addColumn<std::function<double(double)>>("envelope");
        const std::function<double(double)> loudStart(firstSecondOnly);
        const std::function<double(double)> up(rising);
        const std::function<double(double)> full(flat);
        for (int width : {692, 792}) {
            const QByteArray w = QByteArray::number(width);
            // 462 samples at width 692 and 404 at 792, so "under two bars" is 923 or 807 samples
            // and must draw none.
            const int perBar = kKept * 4 / width;
            QTest::newRow(w + " empty") << width << 188 << 0 << 0 << full;
            QTest::newRow(w + " under two bars") << width << 188 << 2 * perBar - 1 << 0 << full;
            QTest::newRow(w + " far end only") << width << 188 << 3 * kRate << 0 << up;
            QTest::newRow(w + " microphone only") << width << 188 << 0 << 3 * kRate << up;
            QTest::newRow(w + " both, two seconds") << width << 188 << 2 * kRate << 2 * kRate << up;
            // 96000 samples a side against the 80000 kept: bars are built up first, then move out
            // as the loud second is dropped.
            QTest::newRow(w + " full with drops") << width << 188 << 6 * kRate << 6 * kRate << loudStart;
            QTest::newRow(w + " full scale") << width << 188 << 6 * kRate << 6 * kRate << full;
            // After five seconds the far end's queue moves on while the microphone's stays as it
            // is. Samples are paired by their place in the queue, so the mix of bars already shown
            // changes.
            QTest::newRow(w + " far end full, microphone short") << width << 188 << 6 * kRate << 3 * kRate << up;
        }
        QTest::newRow("792 x 48, full with drops") << 792 << 48 << 6 * kRate << 6 * kRate << up;
    }
    void eachPaintShowsWhatTodaysDrawingShows()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, farEnd);
        QFETCH(int, microphone);
        QFETCH(std::function<double(double)>, envelope);
        Container<ReferenceWaveform> today(width, height);
        Container<RecordingPainter> now(width, height);
        likeThePage(*today.waveform);
        likeThePage(*now.waveform, width, height);
        now.waveform->setFrameInterval(0); // a paint on the next turn of the loop
        today.window.show();
        now.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&today.window));
        QVERIFY(QTest::qWaitForWindowExposed(&now.window));

        QCoreApplication::processEvents();
        DenseScreen dense(&now.window, now.waveform);
        // Two different periods let the sides drift against each other, so the average differs
        // from either side alone and from bar to bar.
        const QVector<qint16> a = tone(farEnd, envelope, 40);
        const QVector<qint16> b = tone(microphone, envelope, 57);
        // Returns an empty string when both the screen and the double-density picture match, else
        // a message that starts with the moment of the check.
        auto sameAsToday = [&](const QString &when) {
            // repaint() draws at once, so the reference shows its present queues before the
            // widget's planned paint is waited for.
            today.waveform->repaint();
            if (!QTest::qWaitFor([&] { return !now.waveform->paintPending(); }))
                return QStringLiteral("%1: the paint never came").arg(when);
            QCoreApplication::processEvents(); // the window's own updates (a new mask uncovers it)
            QString difference = firstDifference(onScreen(&today.window), onScreen(&now.window), when);
            // The reference is rendered whole at ratio 2, while the other picture was put together
            // from partial paints. An area the widget failed to repaint shows up as a difference.
            if (difference.isEmpty())
                difference = firstDifference(renderedAt(&today.window, 2), dense.picture(), when + QStringLiteral("-x2"));
            return difference.isEmpty() ? difference : when + QStringLiteral(": ") + difference;
        };
        QString difference = sameAsToday(QStringLiteral("start"));
        const int total = std::max(a.size(), b.size());
        for (int from = 0; from < total && difference.isEmpty(); from += 320) {
            if (from < a.size()) {
                const QByteArray frame = littleEndian(a, from, std::min(320, a.size() - from));
                today.waveform->append(false, frame);
                now.waveform->appendByteData(frame);
                // Now and then a paint between the two sides' frames.
                if ((from / 320) % 25 == 12) {
                    QCoreApplication::processEvents();
                    // Takes the paint into the dense picture before the next append changes what a
                    // replay would draw.
                    dense.picture();
                }
            }
            if (from < b.size()) {
                const QByteArray frame = littleEndian(b, from, std::min(320, b.size() - from));
                today.waveform->append(true, frame);
                now.waveform->appendByteData2(frame);
                // A paint every fifth of a second: each takes all that came since the last.
                if ((from / 320) % 10 == 9) {
                    QCoreApplication::processEvents();
                    dense.picture();
                }
            }
            // 50 frames of 20 ms make a second. 16 samples are one millisecond, so from = 15680
            // gives (15680 + 320) / 16 = 1000 in the name.
            if ((from / 320) % 50 == 49 || from + 320 >= total)
                difference = sameAsToday(QStringLiteral("%1 ms").arg((from + 320) / 16));
        }
        QCOMPARE(now.waveform->queuedSamples(0), today.waveform->data.size());
        QCOMPARE(now.waveform->queuedSamples(1), today.waveform->data2.size());
        if (!difference.isEmpty())
            QFAIL(qPrintable(difference));
    }

    // A setter or a clear shows nothing by itself; the next paint, made for an append, shows
    // the new value, also when the change came while that paint was already on its way.
    void theNextPaintShowsEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("whilePaintAsked");
        for (bool asked : {false, true}) {
            const QByteArray when = asked ? " while a paint is asked" : "";
            for (const char *change : {"play line colour", "play line width", "play line off, then its colour",
                                       "offset", "data colour", "clear"})
                QTest::newRow(QByteArray(change) + when) << QString::fromLatin1(change) << asked;
        }
    }
    void theNextPaintShowsEveryChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, whilePaintAsked);
        Container<ReferenceWaveform> today(792, 188);
        Container<RecordingPainter> now(792, 188);
        likeThePage(*today.waveform);
        likeThePage(*now.waveform, 792, 188);
        now.waveform->setFrameInterval(0);
        today.window.show();
        now.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&today.window));
        QVERIFY(QTest::qWaitForWindowExposed(&now.window));
        const QVector<qint16> samples = tone(3 * kRate, rising, 40);
        // Both sides get the same frame, so their average is the tone itself. The count is a
        // multiple of 320 and the range must stay within the three seconds generated above.
        auto feed = [&](int from, int count) {
            for (int at = from; at < from + count; at += 320) {
                const QByteArray frame = littleEndian(samples, at, 320);
                today.waveform->append(false, frame);
                now.waveform->appendByteData(frame);
                today.waveform->append(true, frame);
                now.waveform->appendByteData2(frame);
            }
        };
        QCoreApplication::processEvents();
        DenseScreen dense(&now.window, now.waveform);
        // Lets the planned paint come and takes it into the dense picture, so that a change made
        // afterwards cannot slip into it. False means the paint never came.
        auto settled = [&] {
            const bool painted = QTest::qWaitFor([&] { return !now.waveform->paintPending(); });
            QCoreApplication::processEvents(); // the window's own updates (a new mask uncovers it)
            dense.picture();
            return painted;
        };
        // Today's drawing as it was last painted against both screens.
        auto sameAsToday = [&](const QString &when) {
            const QString difference = firstDifference(onScreen(&today.window), onScreen(&now.window), when);
            return difference.isEmpty() ? firstDifference(renderedAt(&today.window, 2), dense.picture(), when + QStringLiteral("-x2"))
                                        : difference;
        };
        feed(0, 2 * kRate);
        today.waveform->repaint();
        QVERIFY(settled());
        QCOMPARE(sameAsToday(QStringLiteral("before")), QString());
        const QImage before = onScreen(&now.window);
        // A copy is needed, because picture() returns a reference to the image that later paints
        // are drawn into.
        const QImage denseBefore = dense.picture();

        auto applyChange = [&] {
            if (change == QLatin1String("play line colour")) {
                today.waveform->lineColour = QColor(0xF6, 0x3C, 0x00);
                now.waveform->setPlayLineColor(QColor(0xF6, 0x3C, 0x00));
            } else if (change == QLatin1String("play line width")) {
                today.waveform->lineWidth = 9;
                now.waveform->setPlayLineWidth(9);
            } else if (change == QLatin1String("play line off, then its colour")) {
                // With the line off, the reference keeps its last line picture, so the new colour
                // must not appear in either widget.
                today.waveform->lineShown = false;
                now.waveform->setPlayLineVisble(false);
                today.waveform->lineColour = QColor(0xF6, 0x3C, 0x00);
                now.waveform->setPlayLineColor(QColor(0xF6, 0x3C, 0x00));
            } else if (change == QLatin1String("offset")) {
                today.waveform->offset = 10;
                now.waveform->setOffset(10);
            } else if (change == QLatin1String("data colour")) {
                // Half transparent, so a new bar laid over an old one instead of replacing it
                // would give a different colour.
                today.waveform->dataColour = QColor(0x20, 0x80, 0x40, 128);
                now.waveform->setDataColor(QColor(0x20, 0x80, 0x40, 128));
            } else {
                today.waveform->data.clear();
                today.waveform->data2.clear();
                now.waveform->clearAllData();
            }
        };
        if (whilePaintAsked) {
            // No turn of the event loop comes between this feed and the change, so the paint is
            // still planned when the setter runs.
            feed(2 * kRate, 320);
            QVERIFY(now.waveform->paintPending());
            applyChange();
        } else {
            applyChange();
            // Nothing was planned, so this passes at once; its event loop turn would deliver a
            // paint the change had wrongly caused. The two comparisons after it prove that the
            // picture stayed the same.
            QVERIFY(settled());
            QVERIFY(!now.waveform->paintPending());
            QCOMPARE(firstDifference(before, onScreen(&now.window), QStringLiteral("unchanged")), QString());
            QCOMPARE(firstDifference(denseBefore, dense.picture(), QStringLiteral("unchanged-x2")), QString());
            feed(2 * kRate, 320);
        }
        today.waveform->repaint();
        QVERIFY(settled());
        QCOMPARE(sameAsToday(QStringLiteral("after")), QString());
        // And a paint of the next frame's samples alone keeps it so.
        feed(2 * kRate + 320, 320);
        today.waveform->repaint();
        QVERIFY(settled());
        QCOMPARE(sameAsToday(QStringLiteral("next")), QString());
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
        // Each odd sample is -32768 and each even one 0. The length is passed along because the
        // bytes contain zeros, at which a plain C string would end.
        for (int i = 0; i < 2 * 462; ++i)
            frame.append(i % 2 ? QByteArray("\x00\x80", 2) : QByteArray("\x00\x00", 2));
        painter.appendByteData(frame);
        painter.appendByteData2(frame);
        const QImage image = WidgetGrab::grab(&painter, QStringLiteral("signed"));
        // Both sides carry the same samples, so the average keeps full scale and the bar fills the
        // 52 rows of the band.
        QCOMPARE(barPixels(image, 346 - 4), kHeight - 2 * kOffset);
    }

    void thePlayLineKeepsItsLastPictureWhileOff()
    {
        Shown shown(692);
        RecordingPainter &painter = *shown.painter;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.host));
        QImage image = WidgetGrab::grab(&painter, QStringLiteral("line-on"));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 30), kLineColour, 8));

        // The colour is changed before the line is switched off. The old colour must still show,
        // because an invisible line's picture is not redrawn.
        painter.setPlayLineColor(QColor(0xF6, 0x3C, 0x00));
        painter.setPlayLineVisble(false);
        image = WidgetGrab::grab(&painter, QStringLiteral("line-off"));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 30), kLineColour, 8));

        painter.setPlayLineVisble(true);
        image = WidgetGrab::grab(&painter, QStringLiteral("line-red"));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 30), QColor(0xF6, 0x3C, 0x00), 8));

        // A line that was never on has no last picture to keep. Column 346 is even and so has no
        // dot, which leaves the plain band to compare with.
        Shown never(692, false);
        never.painter->setOffset(kOffset);
        QVERIFY(QTest::qWaitForWindowExposed(&never.host));
        image = WidgetGrab::grab(never.painter, QStringLiteral("never-on"));
        QVERIFY(WidgetGrab::near(image, QPoint(346, 30), bandOver(WidgetGrab::pixel(image, QPoint(100, 1))), 3));
    }

    // Where the window paints opaque under all of it, the waveform takes that as its backdrop
    // and paints every pixel itself, also after the window's colour or the waveform's size
    // changed; over a sibling below it the window paints under it as before. What the window
    // shows is today's drawing throughout.
    void overAnOpaqueWindowEveryPixelIsItsOwn_data()
    {
        QTest::addColumn<bool>("overSibling");
        QTest::newRow("over the window") << false;
        QTest::newRow("over a sibling") << true;
    }
    void overAnOpaqueWindowEveryPixelIsItsOwn()
    {
        QFETCH(bool, overSibling);
        Container<ReferenceWaveform> today(792, 188);
        Container<RecordingPainter> now(792, 188);
        likeThePage(*today.waveform);
        likeThePage(*now.waveform, 792, 188);
        if (overSibling) {
            for (QWidget *window : {static_cast<QWidget *>(&today.window), static_cast<QWidget *>(&now.window)}) {
                auto *below = new QWidget(window);
                below->setGeometry(100, 20, 300, 100);
                below->setAutoFillBackground(true);
                QPalette palette = below->palette();
                palette.setColor(QPalette::Window, QColor(0x80, 0x40, 0x20));
                below->setPalette(palette);
                // The sibling was created after the waveform and would cover it; lowering puts it
                // beneath.
                below->lower();
            }
        }
        const bool opaque = !overSibling;
        now.waveform->setFrameInterval(0);
        today.window.show();
        now.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&today.window));
        QVERIFY(QTest::qWaitForWindowExposed(&now.window));
        // Eight seconds are more than enough: each call of half() uses half a second, and there
        // are six.
        const QVector<qint16> a = tone(8 * kRate, rising, 40);
        int from = 0;
        auto half = [&](const QString &when) {
            // Half a second is 8000 samples, exactly 25 frames, so from lands on end and the next
            // call goes on from there.
            for (const int end = from + kRate / 2; from < end; from += 320) {
                const QByteArray frame = littleEndian(a, from, 320);
                today.waveform->append(false, frame);
                now.waveform->appendByteData(frame);
            }
            today.waveform->repaint();
            if (!QTest::qWaitFor([&] { return !now.waveform->paintPending(); }))
                return QStringLiteral("%1: the paint never came").arg(when);
            QCoreApplication::processEvents();
            return firstDifference(onScreen(&today.window), onScreen(&now.window), when);
        };
        QCOMPARE(half(QStringLiteral("first")), QString());
        QCOMPARE(half(QStringLiteral("second")), QString());
        // The attribute tells Qt not to paint anything beneath the widget, which is right only
        // while the widget covers every pixel. Over a sibling it must stay off, or the sibling
        // would not show through the translucent band.
        QCOMPARE(now.waveform->testAttribute(Qt::WA_OpaquePaintEvent), opaque);

        for (QWidget *window : {static_cast<QWidget *>(&today.window), static_cast<QWidget *>(&now.window)}) {
            QPalette palette = window->palette();
            // Setting a colour replaces the patterned brush with a plain one, so a backdrop the
            // widget kept from before would show at once.
            palette.setColor(QPalette::Window, QColor(0xC8, 0xE0, 0xF0));
            window->setPalette(palette);
        }
        QCOMPARE(half(QStringLiteral("new colour")), QString());
        // Every change is followed by two feeds: one covers the first paint after it, the other
        // the ordinary paints that build on that one.
        QCOMPARE(half(QStringLiteral("new colour, again")), QString());
        QCOMPARE(now.waveform->testAttribute(Qt::WA_OpaquePaintEvent), opaque);

        for (Container<ReferenceWaveform> *side : {&today})
            side->waveform->setFixedSize(692, 188);
        // The window keeps its 792 px, so the strip on the right must now show the window again.
        now.waveform->setFixedSize(692, 188);
        QCOMPARE(half(QStringLiteral("narrower")), QString());
        QCOMPARE(half(QStringLiteral("narrower, again")), QString());
        QCOMPARE(now.waveform->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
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
        // The corner radius is 8, so (8, 0) and (0, 8) are the first edge pixels past the arc.
        // Seen from the right the same place is width - 1 - 8, or width - 9.
        for (const QPoint &inside : {QPoint(8, 0), QPoint(0, 8), QPoint(width / 2, kHeight / 2), QPoint(width - 9, kHeight - 1)})
            QVERIFY2(shape.contains(inside), qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&painter, QStringLiteral("shape"))));
    }
};

NERBO_UI_TEST_MAIN(TestRecordingPainter)
#include "tst_recordingpainter.moc"
