/*
 * Calls a function on its own thread at a set pace until stopped. The waits share one mutex and
 * condition with stop(), so a stop is noticed whether it comes before or during a wait.
 */
#include "sync/task/PacingThread.h"

#include "core/log/LogLine.h"

#include <QDeadlineTimer>

PacingThread::PacingThread(std::function<void()> post, int intervalMs, int pauseMs, bool checkFirst)
    : m_post(std::move(post)), m_pauseMs(pauseMs), m_checkFirst(checkFirst), m_interval(intervalMs)
{
}

PacingThread::~PacingThread()
{
    stop();
    wait();
}

void PacingThread::stop()
{
    QMutexLocker lock(&m_mutex);
    m_stop = true;
    m_wake.wakeAll();
}

bool PacingThread::isStopped() const
{
    QMutexLocker lock(&m_mutex);
    return m_stop;
}

void PacingThread::setInterval(int intervalMs)
{
    QMutexLocker lock(&m_mutex);
    m_interval = intervalMs;
}

int PacingThread::interval() const
{
    QMutexLocker lock(&m_mutex);
    return m_interval;
}

void PacingThread::run()
{
    loop();
    LOG_LINE(QStringLiteral("run %1 %2").arg(objectName(), currentTimeString()));
}

void PacingThread::loop()
{
    for (;;) {
        if (m_checkFirst && isStopped())
            return;
        m_post();
        if (m_pauseMs > 0 && sleepUnlessStopped(m_pauseMs))
            return;
        if (isStopped())
            return;
        if (sleepUnlessStopped(interval()))
            return;
    }
}

bool PacingThread::sleepUnlessStopped(int ms)
{
    QMutexLocker lock(&m_mutex);
    QDeadlineTimer deadline(ms);
    // Testing m_stop before waiting catches a stop made before the lock was taken. A wakeup
    // without a stop only waits out the time left, as the deadline is fixed.
    while (!m_stop && !deadline.hasExpired())
        m_wake.wait(&m_mutex, deadline);
    return m_stop;
}
