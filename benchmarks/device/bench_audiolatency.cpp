// Streams audio reports from the simulated dongle at the dongle's rate (one microphone and
// one far-end frame every 20 ms) through Vorx_hid, VorxManager and the reply parser into an
// audio sink that decodes them as the recording does, and reports the latency from the
// moment each report is handed to the fake hidapi (its read returns then) to the sink, and
// whether reports queue up anywhere over the run.
#include "device/controller/VorxManager.h"
#include "device/model/DeviceAudioSink.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "hidImp.h"
#include "platform/udev/HidrawWatcher.h"
#include "support/TestEnvironment.h"
#include "support/hid/FakeHidBus.h"
#include "support/hid/SimDongle.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/udev/HidrawFixtures.h"
#include "vorx_audio/Vorx_audio.h"

#include <QApplication>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Must be at least 4, as the first four bytes of a frame carry its sequence number.
constexpr int kFrameBytes = 40;
constexpr auto kFrameInterval = std::chrono::milliseconds(20);

// Push and arrival times by sequence number; the feeder writes pushes, the GUI thread arrivals.
struct Timeline
{
    // Guards the two vectors. The arrived counter is atomic, so the sampler can read it without
    // taking the lock.
    std::mutex mutex;
    // Indexed by sequence number and sized before the feeder starts; even numbers are side 0 of a
    // time slot, odd numbers side 1.
    std::vector<Clock::time_point> pushed;
    std::vector<double> latencyMs;
    // Counts every decoded frame, including one whose number is out of range and which therefore
    // has no latency.
    std::atomic<long> arrived{0};
};

// Stands in for the recording at the end of the chain: decodes each frame for a realistic load and
// matches it to its push time by the number inside it. The two directions have a decoder each,
// because they are separate streams. The Timeline is held by reference and must outlive the sink.
class DecodingSink : public DeviceAudioSink
{
public:
    explicit DecodingSink(Timeline &timeline) : m_timeline(timeline)
    {
        m_mic.init();
        m_speaker.init();
    }
    ~DecodingSink() override
    {
        m_mic.destroy();
        m_speaker.destroy();
    }

    void decode(bool isMic, QByteArray frame) override
    {
        // Taken before decoding and before waiting for the lock, so neither adds to the latency of
        // this frame. A slow decode still shows up in the frames queued behind it.
        const Clock::time_point now = Clock::now();
        uchar pcm[640];
        (isMic ? m_mic : m_speaker).decoder(frame, pcm);
        // Reads back what frameOf wrote, so the frame must have at least four bytes.
        const quint32 sequence = qFromBigEndian<quint32>(frame.constData());
        std::lock_guard<std::mutex> lock(m_timeline.mutex);
        if (sequence < m_timeline.pushed.size()) {
            const std::chrono::duration<double, std::milli> latency = now - m_timeline.pushed[sequence];
            m_timeline.latencyMs.push_back(latency.count());
        }
        // Raised after the latency is stored, so once the count reaches the total no measurement
        // is outstanding.
        ++m_timeline.arrived;
    }

private:
    Timeline &m_timeline;
    Vorx_audio m_mic;
    Vorx_audio m_speaker;
};

// Puts the sequence number in front, big-endian, and fills the rest with bytes that vary by frame
// and position: for sequence 10, byte 39 is (310 + 663) & 0xFF = 205.
QByteArray frameOf(quint32 sequence)
{
    QByteArray frame(kFrameBytes, '\0');
    qToBigEndian<quint32>(sequence, frame.data());
    for (int i = 4; i < kFrameBytes; ++i)
        frame[i] = static_cast<char>((sequence * 31 + quint32(i) * 17) & 0xFF);
    return frame;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::prepareApplication();
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    hidImp::setPausesForTesting(10, 5);
    SimDongle dongle;
    SimDongleReadOut::teach(dongle, SimDongleReadOut::Identity());
    auto manager = std::make_unique<VorxManager>();
    manager->init();
    for (const auto &event : HidrawFixtures::dongleInterfaces(QStringLiteral("add")))
        manager->deviceMonitor()->watcher()->feed(event);
    const Clock::time_point openBy = Clock::now() + std::chrono::seconds(10);
    // The event loop is not running yet, so events are processed by hand until the dongle has
    // received frames and the model knows its version. Starting the audio earlier would mix the
    // read-out into the latencies.
    while (!dongle.frames().size() || manager->vorxModel()->version().isEmpty()) {
        if (Clock::now() > openBy) {
            std::fprintf(stderr, "the simulated dongle did not open and read out\n");
            return 1;
        }
        app.processEvents(QEventLoop::AllEvents, 10);
    }

    Timeline timeline;
    DecodingSink sink(timeline);
    manager->vorxModel()->setAudioSink(&sink);
    manager->vorxModel()->setRecordStatus(EquipmentNamespace::RS_CALL, false);

    // Two reports for each 20 ms slot: 60 seconds make 3000 slots and 6000 reports.
    const long total = long(seconds) * 1000 / 20 * 2;
    {
        std::lock_guard<std::mutex> lock(timeline.mutex);
        // Sized before the thread exists, so the feeder writes by index and the vectors never
        // reallocate during the run.
        timeline.pushed.resize(size_t(total));
        timeline.latencyMs.reserve(size_t(total));
    }
    std::atomic<long> pushed{0};
    std::vector<long> inFlightPerSecond;
    std::vector<int> pendingPerSecond;

    std::thread feeder([&] {
        Clock::time_point next = Clock::now();
        for (long sequence = 0; sequence < total; sequence += 2) {
            // Waiting for absolute times keeps the average rate exact: a late wake-up shortens the
            // next wait instead of shifting the whole schedule.
            std::this_thread::sleep_until(next);
            next += kFrameInterval;
            for (int side = 0; side < 2; ++side) {
                const QByteArray report = SimDongleReadOut::audioReport(side == 0, frameOf(quint32(sequence + side)));
                {
                    std::lock_guard<std::mutex> lock(timeline.mutex);
                    // The time must be in place before the push, because the sink can receive the
                    // report before push returns. The lock is released first, so the sink does not
                    // wait for it during the push.
                    timeline.pushed[size_t(sequence + side)] = Clock::now();
                }
                dongle.push(report);
                ++pushed;
            }
        }
    });

    // The GUI thread only runs its event loop; once a second the queue depths are sampled.
    QTimer sampler;
    sampler.setInterval(1000);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // The feeder counts a report after pushing it, so a sample can briefly come out one too
        // low.
        inFlightPerSecond.push_back(pushed.load() - timeline.arrived.load());
        pendingPerSecond.push_back(dongle.commandInterface()->pendingReports());
        if (pushed.load() >= total && timeline.arrived.load() >= total)
            app.quit();
    });
    sampler.start();
    // Ends the run five seconds after the planned time if reports are lost; the sampler's own
    // condition would then never be met.
    QTimer::singleShot((seconds + 5) * 1000, &app, &QApplication::quit);
    app.exec();
    // The feeder uses local variables by reference, so it must have ended before they are read for
    // the results or destroyed.
    feeder.join();
    // The sink is a local object, so the model must let go of its pointer while the sink still
    // exists.
    manager->vorxModel()->setAudioSink(nullptr);

    std::vector<double> latencies;
    {
        std::lock_guard<std::mutex> lock(timeline.mutex);
        latencies = timeline.latencyMs;
    }
    const size_t half = inFlightPerSecond.size() / 2;
    // With 60 samples the halves are 0 to 29 and 30 to 59. A single sample makes half 0, so the
    // range is widened to one element, and the second half then reuses the first maximum.
    const long firstHalfMax = inFlightPerSecond.empty() ? 0 : *std::max_element(inFlightPerSecond.begin(), inFlightPerSecond.begin() + long(std::max<size_t>(half, 1)));
    const long secondHalfMax = inFlightPerSecond.size() < 2 ? firstHalfMax : *std::max_element(inFlightPerSecond.begin() + long(half), inFlightPerSecond.end());
    const int pendingMax = pendingPerSecond.empty() ? 0 : *std::max_element(pendingPerSecond.begin(), pendingPerSecond.end());

    std::printf("audio reports: %ld pushed, %ld reached the sink in %d s (%zu timed)\n", pushed.load(),
                timeline.arrived.load(), seconds, latencies.size());
    std::printf("latency ms: p50 %.3f  p90 %.3f  p99 %.3f  p99.9 %.3f  max %.3f\n", percentile(latencies, 0.50),
                percentile(latencies, 0.90), percentile(latencies, 0.99), percentile(latencies, 0.999),
                percentile(latencies, 1.0));
    std::printf("in flight (pushed, not yet in the sink) per second: max %ld in the first half, %ld in the second\n",
                firstHalfMax, secondHalfMax);
    std::printf("reports waiting in the fake's input queue: max %d\n", pendingMax);
    // The allowance of 2 is one slot's pair of reports, which a sample may catch in flight: maxima
    // of 2 and 4 pass, 2 and 5 fail. A single lost report fails the run as well.
    const bool ok = timeline.arrived.load() == total && percentile(latencies, 0.99) < 5.0 && secondHalfMax <= firstHalfMax + 2;
    std::printf("%s: p99 under 5 ms and no queue growth\n", ok ? "PASS" : "FAIL");
    // The manager goes first, so that it shuts down while the fake bus is still set up.
    manager.reset();
    FakeHidBus::instance().reset();
    return ok ? 0 : 1;
}
