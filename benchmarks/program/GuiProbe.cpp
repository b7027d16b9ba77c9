#include "GuiProbe.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimerMs = 20;
constexpr std::chrono::milliseconds kPostEvery{50};
constexpr std::chrono::milliseconds kWriteEvery{200};

qint64 nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

void raise(std::atomic<qint64> &maximum, qint64 value)
{
    qint64 seen = maximum;
    while (value > seen && !maximum.compare_exchange_weak(seen, value)) {
    }
}

} // namespace

// The GUI thread writes the timer's figures and the queue call's result; the probe thread
// posts, reads everything and writes the file. All shared figures are atomics; m_lock with
// m_wake only ends the probe thread's waits.
struct GuiProbe::Private
{
    QString statsPath;
    ExtraFields extra;
    QTimer timer;
    QPointer<QObject> target;

    std::atomic<qint64> sinceUs{0};       // the figures count from here
    std::atomic<qint64> lastTickUs{0};    // the timer's last turn, 0 before the first
    std::atomic<qint64> timerLateMaxUs{0};
    std::atomic<int> timerTicks{0};
    std::atomic<int> timerLateOver50{0};  // turns more than 50 ms late
    std::atomic<int> timerLateOver100{0};
    std::atomic<qint64> postedUs{0};      // the call in the queue, 0 when none
    std::atomic<qint64> queueLagMaxUs{0};
    std::atomic<int> queueCalls{0};

    std::mutex lock;
    std::condition_variable wake;
    bool ending = false;
    std::thread thread;

    void tick()
    {
        const qint64 now = nowUs();
        const qint64 last = lastTickUs.exchange(now);
        ++timerTicks;
        if (last == 0)
            return;
        const qint64 late = now - last - kTimerMs * 1000;
        raise(timerLateMaxUs, late);
        if (late > 50000)
            ++timerLateOver50;
        if (late > 100000)
            ++timerLateOver100;
    }

    void answered(qint64 posted)
    {
        raise(queueLagMaxUs, nowUs() - posted);
        ++queueCalls;
        postedUs = 0;
    }

    QString json(qint64 now) const
    {
        // A stall or lag that lasts now counts as far as it went.
        const qint64 last = lastTickUs;
        const qint64 stall = last > 0 ? now - last - kTimerMs * 1000 : 0;
        const qint64 posted = postedUs;
        const qint64 lag = posted > 0 ? now - posted : 0;
        QString text = QStringLiteral("{\"t_us\": %1, \"timer_ticks\": %2, \"timer_late_max_ms\": %3, "
                                      "\"timer_late_over_50\": %4, \"timer_late_over_100\": %5, "
                                      "\"timer_stall_now_ms\": %6, \"queue_calls\": %7, \"queue_lag_max_ms\": %8, "
                                      "\"queue_lag_now_ms\": %9")
                           .arg(now - sinceUs)
                           .arg(timerTicks.load())
                           .arg(qMax(timerLateMaxUs.load(), stall) / 1000.0, 0, 'f', 1)
                           .arg(timerLateOver50.load())
                           .arg(timerLateOver100.load())
                           .arg(qMax<qint64>(0, stall) / 1000.0, 0, 'f', 1)
                           .arg(queueCalls.load())
                           .arg(qMax(queueLagMaxUs.load(), lag) / 1000.0, 0, 'f', 1)
                           .arg(lag / 1000.0, 0, 'f', 1);
        const QString more = extra ? extra() : QString();
        if (!more.isEmpty())
            text += QStringLiteral(", ") + more;
        return text + QStringLiteral("}\n");
    }

    void write(qint64 now)
    {
        QFile file(statsPath + QStringLiteral(".new"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(json(now).toUtf8());
        file.close();
        // Replaces the last one at once, as QFile::rename would not.
        std::rename(QFile::encodeName(statsPath + QStringLiteral(".new")).constData(), QFile::encodeName(statsPath).constData());
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "bench-probe");
        auto nextPost = Clock::now();
        auto nextWrite = Clock::now();
        std::unique_lock<std::mutex> held(lock);
        while (!ending) {
            const auto now = Clock::now();
            if (now >= nextPost) {
                nextPost = now + kPostEvery;
                qint64 none = 0;
                const qint64 posted = nowUs();
                if (postedUs.compare_exchange_strong(none, posted)) {
                    QMetaObject::invokeMethod(
                        target, [this, posted] { answered(posted); }, Qt::QueuedConnection);
                }
            }
            if (now >= nextWrite) {
                nextWrite = now + kWriteEvery;
                write(nowUs());
            }
            wake.wait_until(held, qMin(nextPost, nextWrite));
        }
    }
};

GuiProbe::GuiProbe(const QString &statsPath, ExtraFields extra, QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    d->statsPath = statsPath;
    d->extra = std::move(extra);
    d->target = this;
    d->timer.setTimerType(Qt::PreciseTimer);
    d->timer.setInterval(kTimerMs);
    connect(&d->timer, &QTimer::timeout, this, [this] { d->tick(); });
}

GuiProbe::~GuiProbe()
{
    {
        std::lock_guard<std::mutex> held(d->lock);
        d->ending = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable())
        d->thread.join();
}

void GuiProbe::start()
{
    reset();
    d->timer.start();
    if (!d->thread.joinable())
        d->thread = std::thread([this] { d->run(); });
}

void GuiProbe::reset()
{
    d->sinceUs = nowUs();
    d->lastTickUs = 0;
    d->timerLateMaxUs = 0;
    d->timerTicks = 0;
    d->timerLateOver50 = 0;
    d->timerLateOver100 = 0;
    d->queueLagMaxUs = 0;
    d->queueCalls = 0;
}
