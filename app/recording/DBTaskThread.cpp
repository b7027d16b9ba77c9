/*
 * Writes queued database tasks in batches on one thread, so that callers only append to a list
 * under a lock. The writer sleeps until the queue exceeds a threshold, its oldest task is due, a
 * flush is asked for or the thread is stopped; it then takes the whole queue and runs it unlocked.
 * Two counters, tasks accepted and tasks done, let flush wait for just the tasks added before it.
 * Stopping still runs what is queued.
 */
#include "recording/DBTaskThread.h"

#include "core/log/LogLine.h"
#include "store/db/Dbmanager.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace {

QString currentThreadName()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

} // namespace

RecordManager::DBTaskThread::DBTaskThread(QObject *parent)
    : QThread(parent), m_connectionName(currentThreadName())
{
    setObjectName(QStringLiteral("record-db"));
}

RecordManager::DBTaskThread::~DBTaskThread()
{
    LOG_LINE(QStringLiteral("~DBTaskThread"));
    // This is the class's own exit, which lets run finish the queued tasks; wait then blocks until
    // they are done, before the members are destroyed.
    exit();
    wait();
}

void RecordManager::DBTaskThread::addTask(Task task)
{
    LOG_LINE(QStringLiteral("addTask"));
    QMutexLocker lock(&m_lock);
    // Only a task that enters an empty queue sets the due time, so later ones cannot push it back.
    const bool first = m_tasks.isEmpty();
    if (first)
        m_oldestDue = QDeadlineTimer(m_maxWaitMs, Qt::PreciseTimer);
    m_tasks.append(std::move(task));
    ++m_accepted;
    if (m_tasks.size() > BatchThreshold) {
        LOG_LINE(QStringLiteral("addTask wake count=%1").arg(m_tasks.size()));
        m_wake.wakeAll();
    } else if (first) {
        // The writer sleeps without a limit while nothing waits: from now on it waits until this task is due.
        m_wake.wakeAll();
    }
}

void RecordManager::DBTaskThread::exit()
{
    LOG_LINE(QStringLiteral("exit"));
    {
        QMutexLocker lock(&m_lock);
        // Set under the lock so that the writer cannot miss the wake-up between testing m_running
        // and going to sleep.
        m_running = false;
        m_wake.wakeAll();
    }
    LOG_LINE(QStringLiteral("exit"));
}

void RecordManager::DBTaskThread::requestFlush()
{
    QMutexLocker lock(&m_lock);
    if (m_tasks.isEmpty())
        return;
    m_flushRequested = true;
    m_wake.wakeAll();
}

void RecordManager::DBTaskThread::setMaxTaskWait(int ms)
{
    QMutexLocker lock(&m_lock);
    // Applies from the next task that enters an empty queue; a due time already set stays.
    m_maxWaitMs = ms;
}

int RecordManager::DBTaskThread::maxTaskWait() const
{
    QMutexLocker lock(&m_lock);
    return m_maxWaitMs;
}

QDeadlineTimer RecordManager::DBTaskThread::oldestTaskDue() const
{
    QMutexLocker lock(&m_lock);
    return m_tasks.isEmpty() ? QDeadlineTimer(QDeadlineTimer::Forever) : m_oldestDue;
}

bool RecordManager::DBTaskThread::flush(int timeoutMs)
{
    // The writer would wait for itself, and without a running thread nothing raises m_done.
    if (QThread::currentThread() == this || !isRunning())
        return false;
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_lock);
    // With 12 accepted and 9 done, this waits for done to reach 12; a 13th task added meanwhile
    // does not prolong it.
    const quint64 target = m_accepted;
    if (m_done >= target)
        return true;
    m_flushRequested = true;
    m_wake.wakeAll();
    while (m_done < target) {
        if (!m_doneChanged.wait(&m_lock, deadline))
            return m_done >= target;
    }
    return true;
}

void RecordManager::DBTaskThread::run()
{
    QMutexLocker lock(&m_lock);
    while (m_running) {
        lock.unlock();
        LOG_LINE(QStringLiteral("wait full"));
        lock.relock();
        // A wake-up while a batch was running is not lost: the predicate is still true.
        // Pending tasks are written together once the oldest is due.
        while (m_running && m_tasks.size() <= BatchThreshold && !m_flushRequested) {
            if (m_tasks.isEmpty())
                m_wake.wait(&m_lock);
            else if (m_oldestDue.hasExpired() || !m_wake.wait(&m_lock, m_oldestDue))
                break;
        }
        QList<Task> batch;
        batch.swap(m_tasks);
        m_oldestDue = QDeadlineTimer(QDeadlineTimer::Forever);
        // Cleared together with taking the queue, so a flush asked for while the batch runs is
        // kept for the next round.
        m_flushRequested = false;
        lock.unlock();
        runBatch(batch);
        lock.relock();
    }
    while (!m_tasks.isEmpty()) {
        QList<Task> batch;
        batch.swap(m_tasks);
        lock.unlock();
        runBatch(batch);
        lock.relock();
    }
    lock.unlock();
    LOG_LINE(QStringLiteral("thread exit"));
}

void RecordManager::DBTaskThread::runBatch(QList<Task> &batch)
{
    if (batch.isEmpty())
        return;
    LOG_LINE(QStringLiteral("excu task %1").arg(batch.size()));
    // Results are ignored, so m_done counts tasks that ran, not tasks that succeeded.
    for (const Task &task : qAsConst(batch))
        task(m_connectionName);
    const int count = batch.size();
    batch.clear();
    QMutexLocker lock(&m_lock);
    m_done += static_cast<quint64>(count);
    m_doneChanged.wakeAll();
}

RecordManager::DBTaskThread::Task RecordManager::DBTaskThread::saveSentenceTask(const SentenceEntity &sentence)
{
    // Captures a copy, because the task runs later on the writer thread.
    return [sentence](const QString &connection) {
        return Dbmanager::instance()->sentenceDAO(connection, false).save(sentence);
    };
}

RecordManager::DBTaskThread::Task RecordManager::DBTaskThread::deleteSentenceTask(const SentenceEntity &sentence)
{
    const QString recordId = sentence.RECORDID;
    const QString sentenceId = sentence.SENTENCEID;
    return [recordId, sentenceId](const QString &connection) {
        return Dbmanager::instance()->sentenceDAO(connection, false).removeBySentenceId(recordId, sentenceId);
    };
}

RecordManager::DBTaskThread::Task RecordManager::DBTaskThread::updateSentenceTask(const QString &id, const RowMap &columns)
{
    return [id, columns](const QString &connection) {
        return Dbmanager::instance()->sentenceDAO(connection, false).update(id, columns);
    };
}

RecordManager::DBTaskThread::Task RecordManager::DBTaskThread::releaseConnectionTask()
{
    // Queued like other tasks, so the connection is released on the writer thread, after the tasks
    // queued before it.
    return [](const QString &connection) {
        Dbmanager::instance()->releaseConn(connection);
        return true;
    };
}
