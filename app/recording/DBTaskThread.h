#pragma once

#include "recording/RecordManager.h"
#include "store/entity/RowMap.h"
#include "store/entity/SentenceEntity.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>

// The one writer of a recording's sentence rows: tasks from any thread are queued and
// run in order, in batches, on this thread's own database connection, named by the
// id of the thread that created the writer and opened by the first task it runs. The
// writer wakes when more than five tasks wait, when the oldest has waited its time (so a
// crash in a pause of speech loses nothing older), on a flush request and on exit.
// Created and destroyed on the GUI thread; addTask, requestFlush and flush from any
// thread but the writer's own.
// m_lock guards m_running, m_tasks, m_oldestDue, m_maxWaitMs, m_flushRequested,
// m_accepted and m_done; it is never held while a task runs.
class RecordManager::DBTaskThread : public QThread
{
public:
    // Takes the connection name; true when its database work succeeded.
    using Task = std::function<bool(QString)>;
    static constexpr int BatchThreshold = 5;
    // How long a task waits at most before the writer wakes for it.
    static constexpr int MaxTaskWaitMs = 2000;

    explicit DBTaskThread(QObject *parent = nullptr);
    ~DBTaskThread() override;

    QString connectionName() const { return m_connectionName; }

    void addTask(Task task);
    // Ends the writer after it has run every pending task. Not QThread::exit.
    void exit();
    // Wakes the writer when tasks are pending, so they are written without waiting
    // for a full batch.
    void requestFlush();
    // Waits until every task accepted before the call has run; false when that took
    // longer than timeoutMs, when the writer is not running or when called on it.
    bool flush(int timeoutMs);

    // The longest wait of a task from the next one accepted on; tests shorten it.
    void setMaxTaskWait(int ms);
    int maxTaskWait() const;
    // When the oldest pending task is due to be written; forever when none is pending.
    QDeadlineTimer oldestTaskDue() const;

    static Task saveSentenceTask(const SentenceEntity &sentence);
    static Task deleteSentenceTask(const SentenceEntity &sentence);
    static Task updateSentenceTask(const QString &id, const RowMap &columns);
    static Task releaseConnectionTask();

protected:
    void run() override;

private:
    // Runs the batch in order outside the lock, then counts it as done.
    void runBatch(QList<Task> &batch);

    const QString m_connectionName;
    bool m_running = true;
    mutable QMutex m_lock;
    QWaitCondition m_wake;
    QList<Task> m_tasks;
    QDeadlineTimer m_oldestDue{QDeadlineTimer::Forever};
    int m_maxWaitMs = MaxTaskWaitMs;
    bool m_flushRequested = false;
    quint64 m_accepted = 0;
    quint64 m_done = 0;
    QWaitCondition m_doneChanged;
};
