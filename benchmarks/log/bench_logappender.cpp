// What a log line costs on the caller's thread: one thread logs a line every millisecond and
// times each call, first alone, then while another thread logs a burst of --rate lines a second
// (100,000 unless given; 0: as fast as it can, until the appender drops what waits beyond its
// bound), in runs of 100 lines. The appender runs as the program's does, with its buffer file in
// a cache folder of a temporary folder (--cache <folder> puts it elsewhere, --no-cache keeps the
// buffer in memory). Prints p50, p99 and the longest wait of the timed line, and the burst's
// rate and cost a line.
//   bench_logappender [seconds] [--rate <lines a second>] [--cache <folder>] [--no-cache]
#include "platform/log/LogAppender.h"
#include "platform/log/LogCipher.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures
{
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    size_t samples = 0;
};

// In microseconds.
Figures figuresOf(std::vector<double> waits)
{
    Figures f;
    if (waits.empty())
        return f;
    std::sort(waits.begin(), waits.end());
    f.samples = waits.size();
    f.p50 = waits[waits.size() / 2];
    f.p99 = waits[std::min(waits.size() - 1, waits.size() * 99 / 100)];
    f.max = waits.back();
    return f;
}

const QByteArray kTag;
const QByteArray kFile = "xlogimp.cpp";
const QByteArray kFunction = "XLogImp::i";
// About as long as the program's usual line.
const QByteArray kTimed = " RecordManager.cpp onRecordStatus 412 record status 3 -> 1, type 0, files ready";
const QByteArray kBurst = " MicrosoftEngine.cpp onRecognizing 233 recognizing: offset 1234567 duration 890 text of "
                          "about sixty characters";

// Logs kTimed every millisecond for the given time; the wait of each call, in microseconds.
std::vector<double> timeLines(xlog::Appender &appender, double seconds)
{
    std::vector<double> waits;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
    Clock::time_point next = Clock::now();
    while (Clock::now() < end) {
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
        const Clock::time_point start = Clock::now();
        appender.write(xlog::Level::Info, kTag, kFile, kFunction, 49, kTimed.constData(), kTimed.size());
        waits.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return waits;
}

void print(const char *what, const Figures &f)
{
    std::printf("%-34s p50 %8.1f us   p99 %8.1f us   max %8.1f us   (%zu lines)\n", what, f.p50, f.p99, f.max,
                f.samples);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    double seconds = 5;
    QString cacheDir;
    bool noCache = false;
    double rate = 100000;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--cache") && i + 1 < args.size())
            cacheDir = args.at(++i);
        else if (args.at(i) == QLatin1String("--rate") && i + 1 < args.size())
            rate = qMax(0.0, args.at(++i).toDouble());
        else if (args.at(i) == QLatin1String("--no-cache"))
            noCache = true;
        else
            seconds = qMax(0.5, args.at(i).toDouble());
    }

    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    QByteArray privateHex;
    QByteArray publicHex;
    if (!xlog::LogCipher::generateKeyPair(&privateHex, &publicHex))
        return 1;
    xlog::AppenderConfig config;
    config.logDir = root.filePath(QStringLiteral("log"));
    if (!noCache)
        config.cacheDir = cacheDir.isEmpty() ? root.filePath(QStringLiteral("cache")) : cacheDir;
    config.namePrefix = QStringLiteral("vorx");
    config.publicKeyHex = publicHex;
    xlog::Appender appender;
    if (!appender.open(config)) {
        std::fprintf(stderr, "the appender does not open\n");
        return 1;
    }
    std::printf("buffer file: %s\n",
                noCache ? "none" : qPrintable(QDir(config.cacheDir).filePath(QStringLiteral("vorx.buffer"))));

    print("a line alone", figuresOf(timeLines(appender, seconds / 2)));

    std::atomic<bool> stop{false};
    std::atomic<quint64> burstLines{0};
    std::atomic<double> burstBusy{0}; // seconds inside the log calls
    std::thread burst([&] {
        quint64 n = 0;
        double busy = 0;
        const Clock::duration run = rate > 0 ? std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(100 / rate))
                                             : Clock::duration::zero();
        Clock::time_point next = Clock::now();
        while (!stop.load(std::memory_order_relaxed)) {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < 100; ++i)
                appender.write(xlog::Level::Info, kTag, kFile, kFunction, 49, kBurst.constData(), kBurst.size());
            busy += std::chrono::duration<double>(Clock::now() - start).count();
            n += 100;
            if (rate > 0) {
                next += run;
                std::this_thread::sleep_until(next);
            }
        }
        burstLines.store(n);
        burstBusy.store(busy);
    });
    const Clock::time_point burstStart = Clock::now();
    const Figures during = figuresOf(timeLines(appender, seconds));
    stop.store(true);
    burst.join();
    const double burstSeconds = std::chrono::duration<double>(Clock::now() - burstStart).count();
    print("a line beside a burst", during);
    std::printf("%-34s %.0f lines/s, %.2f us a line\n", "the burst", double(burstLines.load()) / burstSeconds,
                burstBusy.load() * 1e6 / double(qMax<quint64>(1, burstLines.load())));
    appender.close();
    return 0;
}
