// Times one append of a 20 ms frame with the synchronous repaint it triggers, with both
// queues full (five seconds of a square tone), at the page's usual widths. The page appends
// about 100 frames a second, so at 692 px one append should stay well under a millisecond.
//   bench_waveform [appends]
#include "ui/recording/RecordingPainter.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray squareFrame(int index)
{
    QByteArray frame(640, '\0');
    for (int i = 0; i < 320; ++i) {
        const qint16 v = ((index * 320 + i) / 40) % 2 ? qint16(-30000) : qint16(30000);
        frame[2 * i] = char(quint16(v) & 0xff);
        frame[2 * i + 1] = char(quint16(v) >> 8);
    }
    return frame;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int appends = argc > 1 ? std::atoi(argv[1]) : 2000;
    for (int width : {692, 1200, 1900}) {
        QWidget host;
        host.setFixedSize(width, 60);
        auto *painter = new RecordingPainter(&host);
        painter->setFixedSize(width, 60);
        painter->setOffset(4);
        painter->setDataColor(QColor(51, 51, 51));
        painter->setPlayLineColor(QColor(8, 109, 230));
        painter->setPlayLineWidth(1);
        painter->setPlayLineVisble(true);
        host.show();
        QApplication::processEvents();
        for (int i = 0; i < 250; ++i) {
            painter->appendByteData(squareFrame(i));
            painter->appendByteData2(squareFrame(i));
        }
        const auto start = Clock::now();
        for (int i = 0; i < appends; ++i)
            painter->appendByteData(squareFrame(i));
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / appends;
        std::printf("%5d px: %8.1f us per append with its paint\n", width, us);
    }
    return 0;
}
