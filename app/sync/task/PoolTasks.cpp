/*
 * Runs tasks on the global thread pool and counts them, so that a caller can wait for them, and
 * names database connections after the current thread.
 */
#include "sync/task/PoolTasks.h"

#include "store/db/Dbmanager.h"

#include <QThread>
#include <QThreadPool>

void PoolTasks::run(std::function<void()> task)
{
    {
        QMutexLocker lock(&m_mutex);
        // Counted before the task is queued, so waitForDone() called right after run() also waits
        // for a task no thread has picked up yet.
        ++m_running;
    }
    QThreadPool::globalInstance()->start([this, task = std::move(task)] {
        task();
        QMutexLocker lock(&m_mutex);
        if (--m_running == 0)
            m_idle.wakeAll();
    });
}

void PoolTasks::waitForDone()
{
    QMutexLocker lock(&m_mutex);
    while (m_running > 0)
        m_idle.wait(&m_mutex);
}

int PoolTasks::running() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

QString PoolTasks::connectionName(const QString &prefix)
{
    return prefix + QString::number(quintptr(QThread::currentThreadId()));
}

ScopedThreadConnection::ScopedThreadConnection(const QString &prefix) : m_name(PoolTasks::connectionName(prefix)) {}

ScopedThreadConnection::~ScopedThreadConnection()
{
    Dbmanager::instance()->releaseConn(m_name);
}
