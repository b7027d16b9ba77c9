// Times the recording audio path: the echo canceller per 10 ms block at two filter lengths,
// the GUI thread's work per 20 ms device frame (decode, file append and flush, engine
// write, here into an engine that keeps each block) and the drain of a 10 s microphone backlog from a LockedByteArray.
#include "core/paths/SystemConfig.h"
#include "core/util/LockedByteArray.h"
#include "platform/aec/vorx_aec.h"
#include "recording/DeviceAudioDecoder.h"
#include "recording/RecordManager.h"
#include "support/recording/RecordingEngine.h"
#include "support/recording/ToneFrames.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts as many whole blocks as fit into the given time and divides, so the figure for a block
// also holds the making of its test signal and one clock read.
void benchAec(int filterLength, double seconds)
{
    vorx_aec aec;
    stAECPara para;
    para.filterLength = filterLength;
    aec.setAECParas(2, para);
    std::vector<short> mic(160), ref(160), out(160);
    unsigned state = 1;
    long long blocks = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        for (int i = 0; i < 160; ++i) {
            // Unsigned arithmetic wraps, and the fixed start value gives each run the same noise.
            // The upper 16 bits modulo 6000, less 3000, keep a sample between -3000 and 2999.
            state = state * 1664525u + 1013904223u;
            ref[i] = static_cast<short>(static_cast<int>(state >> 16) % 6000 - 3000);
            // The microphone hears nothing but the reference at half strength and without delay.
            mic[i] = static_cast<short>(ref[i] / 2);
        }
        aec.doAEC(mic.data(), ref.data(), out.data());
        ++blocks;
    }
    const double perBlock = secondsSince(start) / blocks;
    std::printf("doAEC filter %4d: %8.1f us per 10 ms block, %6.0fx real time\n", filterLength, perBlock * 1e6,
                0.010 / perBlock);
}

void benchDeviceFrame(double seconds)
{
    RecordManager manager(nullptr);
    RecordingEngine engine;
    manager.setEnginesForTesting(&engine, nullptr);
    manager.start(3);
    DeviceAudioDecoder decoder(&manager);
    // Encoded before the clock starts, so only the decoding side is timed; the loop then replays
    // the list from its front when it runs out.
    const QList<QByteArray> frames = ToneFrames::encode(500, 440, 8000);
    long long done = 0;
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        decoder.decode(true, frames.at(static_cast<int>(done % frames.size())));
        ++done;
    }
    // Taken before Stop, which keeps the cost of ending the recording out of the figure.
    const double perFrame = secondsSince(start) / done;
    manager.Stop(true);
    std::printf("device frame (decode, file append and flush, engine write): %8.1f us per 20 ms frame, %6.0fx\n",
                perFrame * 1e6, 0.020 / perFrame);
}

void benchBacklogDrain()
{
    LockedByteArray buffer;
    // 320000 bytes of 16-bit samples at 16 kHz, a whole multiple of 320: 1000 takes empty the
    // buffer, and the next round starts from nothing.
    const int backlog = 10 * 16000 * 2; // 10 s
    double total = 0;
    const int rounds = 5;
    for (int r = 0; r < rounds; ++r) {
        buffer.append(QByteArray(backlog, '\1'));
        const auto start = Clock::now();
        while (buffer.size() >= 320)
            buffer.take(0, 320);
        total += secondsSince(start);
    }
    std::printf("drain of a 10 s backlog in 320-byte takes: %8.2f ms (%d takes)\n", total / rounds * 1e3, backlog / 320);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    SystemConfig::setDataRootForTests(root.path());
    // Applies to each of the three timed loops, so the default runs for about six seconds plus the
    // drain.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    benchAec(160, seconds);
    benchAec(2048, seconds);
    benchDeviceFrame(seconds);
    benchBacklogDrain();
    return 0;
}
