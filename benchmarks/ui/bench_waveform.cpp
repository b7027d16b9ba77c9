// The live page's waveform at the page's sizes (792 x 188 with the transcript off, 792 x 48
// beside it), in a window like the page's wave container, both queues full of a square tone:
//   append  one 20 ms frame appended, with whatever the append paints at once;
//   paint   one paint of the whole widget after a new frame on each side (repaint());
//   stream  the dongle's pace, a frame a side every 20 ms, with the event loop running: paints
//           a second and the GUI thread's CPU time per second of audio.
// It uses only what every version of the widget has, so the same source measures older code.
// Offscreen by default; QT_QPA_PLATFORM=xcb on an X server adds the client's share of each flush.
//   bench_waveform [stream seconds] [appends]
#include "ui/recording/RecordingPainter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray squareFrame(int index)
{
    QByteArray frame(640, '\0');
    for (int i = 0; i < 320; ++i) {
        const qint16 v = ((index * 320 + i) / 40) % 2 ? qint16(-30000 + index % 97 * 100) : qint16(30000 - index % 89 * 100);
        frame[2 * i] = char(quint16(v) & 0xff);
        frame[2 * i + 1] = char(quint16(v) >> 8);
    }
    return frame;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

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

// The page's panel and wave container around a waveform of the page's settings.
struct Page
{
    Page(int width, int height)
    {
        window.setStyleSheet(QStringLiteral("QWidget#root{background: #F9F9F9;}"));
        window.setObjectName(QStringLiteral("root"));
        auto *outer = new QHBoxLayout(&window);
        outer->setContentsMargins(24, 24, 24, 24);
        auto *wave = new QWidget(&window);
        wave->setObjectName(QStringLiteral("wave-container"));
        wave->setStyleSheet(QStringLiteral(
            "QWidget#wave-container{background: #DDDDDD;border: 0.5px solid rgba(0, 0, 0, 0.08);border-radius: 8px;}"));
        wave->setFixedHeight(height);
        auto *layout = new QHBoxLayout(wave);
        layout->setSpacing(0);
        layout->setContentsMargins(6, 0, 6, 0);
        painter = new RecordingPainter(wave);
        painter->setFixedSize(width, height);
        painter->setOffset(4);
        painter->setDataColor(QColor(51, 51, 51));
        painter->setPlayLineColor(QColor(8, 109, 230));
        painter->setPlayLineWidth(1);
        painter->setPlayLineVisble(true);
        layout->addWidget(painter, 1);
        outer->addWidget(wave);
        window.show();
        QApplication::processEvents();
        for (int i = 0; i < 250; ++i) {
            painter->appendByteData(squareFrame(i));
            painter->appendByteData2(squareFrame(i));
        }
        QApplication::processEvents();
        painter->installEventFilter(&counter);
    }
    QWidget window;
    RecordingPainter *painter = nullptr; // child of window
    PaintCounter counter;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int appends = argc > 2 ? std::atoi(argv[2]) : 1000;
    for (const QSize size : {QSize(792, 188), QSize(792, 48), QSize(692, 188)}) {
        Page page(size.width(), size.height());
        RecordingPainter *painter = page.painter;
        int frame = 250;

        auto start = Clock::now();
        for (int i = 0; i < appends; ++i)
            painter->appendByteData(squareFrame(frame++));
        const double appendUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / appends;
        QApplication::processEvents();

        double paintUs = 0;
        for (int i = 0; i < appends; ++i) {
            painter->appendByteData(squareFrame(frame));
            painter->appendByteData2(squareFrame(frame++));
            start = Clock::now();
            painter->repaint();
            paintUs += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        }
        paintUs /= appends;
        QApplication::processEvents();

        page.counter.paints = 0;
        QTimer dongle;
        dongle.setTimerType(Qt::PreciseTimer);
        QElapsedTimer clock;
        int sent = 0;
        const int due = int(seconds * 50);
        QObject::connect(&dongle, &QTimer::timeout, [&] {
            // A late tick sends what fell due meanwhile.
            for (const qint64 now = qMin<qint64>(due, clock.elapsed() / 20 + 1); sent < now; ++sent) {
                painter->appendByteData(squareFrame(frame));
                painter->appendByteData2(squareFrame(frame++));
            }
            if (sent >= due)
                QApplication::exit();
        });
        const double cpuStart = threadCpuMs();
        clock.start();
        dongle.start(20);
        QApplication::exec();
        const double cpu = threadCpuMs() - cpuStart;
        const double audio = sent / 50.0;
        std::printf("%4d x %3d: append %7.1f us, paint %7.1f us; streamed %.1f s: %5.1f paints/s, GUI thread %6.1f ms CPU per s of audio\n",
                    size.width(), size.height(), appendUs, paintUs, audio, page.counter.paints / audio, cpu / audio);
    }
    return 0;
}
