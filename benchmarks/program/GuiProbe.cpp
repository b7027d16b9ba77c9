#include "GuiProbe.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <glib.h>
#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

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

// A source on the GUI thread's glib main context that never dispatches: glib calls its check
// right after the poll (a turn begins) and its prepare before the next poll (the turn ended).
struct TurnSource
{
    GSource source;
    GuiProbe::Private *probe;
};

// The GUI thread writes the turns' figures and the queue call's result; the probe thread
// posts, reads everything and writes the file. All shared figures are atomics; m_lock with
// m_wake only ends the probe thread's waits.
struct GuiProbe::Private
{
    QString statsPath;
    ExtraFields extra;
    QPointer<QObject> target;

    std::atomic<qint64> sinceUs{0};     // the figures count from here
    std::atomic<qint64> turnStartUs{0}; // the running turn's start, 0 while the loop waits
    std::atomic<qint64> turnMaxUs{0};
    std::atomic<int> turns{0};
    std::atomic<int> turnsOver50{0};
    std::atomic<int> turnsOver100{0};
    std::atomic<int> turnsOver300{0};
    std::atomic<qint64> postedUs{0};    // the call in the queue, 0 when none
    std::atomic<qint64> queueLagMaxUs{0};
    std::atomic<int> queueCalls{0};
    // The watched span [watchFromUs, watchToUs), watchToUs 0 before the first; its figures
    // count only the part of a turn or lag inside it.
    std::atomic<qint64> watchFromUs{0};
    std::atomic<qint64> watchToUs{0};
    std::atomic<qint64> watchTurnMaxUs{0};
    std::atomic<int> watchTurnsOver300{0};
    std::atomic<qint64> watchLagMaxUs{0};

    std::mutex lock;
    std::condition_variable wake;
    bool ending = false;
    std::thread thread;
    GSource *turnSource = nullptr;

    void turnBegins()
    {
        turnStartUs = nowUs();
    }

    // The part of [from, to) inside the watched span, 0 without one.
    qint64 watched(qint64 from, qint64 to) const
    {
        const qint64 spanTo = watchToUs;
        if (spanTo == 0)
            return 0;
        return qMax<qint64>(0, qMin(to, spanTo) - qMax(from, watchFromUs.load()));
    }

    void turnEnds()
    {
        const qint64 start = turnStartUs.exchange(0);
        if (start == 0)
            return;
        const qint64 end = nowUs();
        const qint64 length = end - start;
        raise(turnMaxUs, length);
        ++turns;
        if (length > 50000)
            ++turnsOver50;
        if (length > 100000)
            ++turnsOver100;
        if (length > 300000)
            ++turnsOver300;
        const qint64 inSpan = watched(start, end);
        raise(watchTurnMaxUs, inSpan);
        if (inSpan > 300000)
            ++watchTurnsOver300;
    }

    void answered(qint64 posted)
    {
        const qint64 now = nowUs();
        raise(queueLagMaxUs, now - posted);
        raise(watchLagMaxUs, watched(posted, now));
        ++queueCalls;
        postedUs = 0;
    }

    QString json(qint64 now) const
    {
        // A turn or lag that lasts now counts as far as it went.
        const qint64 start = turnStartUs;
        const qint64 turn = start > 0 ? now - start : 0;
        const qint64 posted = postedUs;
        const qint64 lag = posted > 0 ? now - posted : 0;
        QString text = QStringLiteral("{\"t_us\": %1, \"turns\": %2, \"turn_max_ms\": %3, \"turns_over_50\": %4, "
                                      "\"turns_over_100\": %5, \"turn_now_ms\": %6, \"queue_calls\": %7, "
                                      "\"queue_lag_max_ms\": %8, \"queue_lag_now_ms\": %9")
                           .arg(now - sinceUs)
                           .arg(turns.load())
                           .arg(qMax(turnMaxUs.load(), turn) / 1000.0, 0, 'f', 1)
                           .arg(turnsOver50.load())
                           .arg(turnsOver100.load() + (turn > 100000 ? 1 : 0))
                           .arg(turn / 1000.0, 0, 'f', 1)
                           .arg(queueCalls.load())
                           .arg(qMax(queueLagMaxUs.load(), lag) / 1000.0, 0, 'f', 1)
                           .arg(lag / 1000.0, 0, 'f', 1);
        const qint64 spanTo = watchToUs;
        const qint64 turnInSpan = start > 0 ? watched(start, now) : 0;
        const qint64 lagInSpan = posted > 0 ? watched(posted, now) : 0;
        text += QStringLiteral(", \"turns_over_300\": %1, \"watch_turn_max_ms\": %2, \"watch_turns_over_300\": %3, "
                               "\"watch_queue_lag_max_ms\": %4, \"watch_left_ms\": %5")
                    .arg(turnsOver300.load() + (turn > 300000 ? 1 : 0))
                    .arg(qMax(watchTurnMaxUs.load(), turnInSpan) / 1000.0, 0, 'f', 1)
                    .arg(watchTurnsOver300.load() + (turnInSpan > 300000 ? 1 : 0))
                    .arg(qMax(watchLagMaxUs.load(), lagInSpan) / 1000.0, 0, 'f', 1)
                    .arg(spanTo == 0 ? -1.0 : qMax<qint64>(0, spanTo - now) / 1000.0, 0, 'f', 1);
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
                // Only into a running turn: a waiting loop is not behind, and a post would wake it.
                qint64 none = 0;
                const qint64 posted = nowUs();
                if (turnStartUs != 0 && postedUs.compare_exchange_strong(none, posted)) {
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

namespace {

gboolean turnPrepare(GSource *source, gint *timeout)
{
    *timeout = -1;
    reinterpret_cast<TurnSource *>(source)->probe->turnEnds();
    return FALSE;
}

gboolean turnCheck(GSource *source)
{
    reinterpret_cast<TurnSource *>(source)->probe->turnBegins();
    return FALSE;
}

gboolean turnDispatch(GSource *, GSourceFunc, gpointer)
{
    return TRUE;
}

GSourceFuncs g_turnFuncs = {&turnPrepare, &turnCheck, &turnDispatch, nullptr, nullptr, nullptr};

} // namespace

GuiProbe::GuiProbe(const QString &statsPath, ExtraFields extra, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->statsPath = statsPath;
    d->extra = std::move(extra);
    d->target = this;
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
    if (d->turnSource) {
        g_source_destroy(d->turnSource);
        g_source_unref(d->turnSource);
    }
}

void GuiProbe::start()
{
    reset();
    // The main thread's glib dispatcher runs the default main context.
    if (!d->turnSource && QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib")) {
        d->turnSource = g_source_new(&g_turnFuncs, sizeof(TurnSource));
        reinterpret_cast<TurnSource *>(d->turnSource)->probe = d.get();
        g_source_attach(d->turnSource, g_main_context_default());
    }
    if (!d->thread.joinable())
        d->thread = std::thread([this] { d->run(); });
}

void GuiProbe::reset()
{
    d->sinceUs = nowUs();
    d->turnMaxUs = 0;
    d->turns = 0;
    d->turnsOver50 = 0;
    d->turnsOver100 = 0;
    d->turnsOver300 = 0;
    d->queueLagMaxUs = 0;
    d->queueCalls = 0;
}

void GuiProbe::watch(int ms)
{
    d->watchToUs = 0;
    d->watchTurnMaxUs = 0;
    d->watchTurnsOver300 = 0;
    d->watchLagMaxUs = 0;
    const qint64 now = nowUs();
    d->watchFromUs = now;
    d->watchToUs = now + qint64(ms) * 1000;
}
