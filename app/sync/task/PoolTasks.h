#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>

// The global thread pool's tasks of one service, counted so that the service can wait for
// them before it goes. Any thread may start a task; waitForDone on the owner's thread.
class PoolTasks
{
public:
    // Runs task on the global pool.
    void run(std::function<void()> task);
    // Blocks until every started task has returned.
    void waitForDone();
    int running() const;

    // The name of the calling thread's own database connection: prefix + its decimal id.
    static QString connectionName(const QString &prefix = QString());

private:
    mutable QMutex m_mutex;
    QWaitCondition m_idle;
    int m_running = 0;
};

// A pool task's database connection, closed when the task's scope ends, so that a later
// thread with the same id never meets the connection of a dead one.
class ScopedThreadConnection
{
public:
    explicit ScopedThreadConnection(const QString &prefix = QString());
    ~ScopedThreadConnection();
    ScopedThreadConnection(const ScopedThreadConnection &) = delete;
    ScopedThreadConnection &operator=(const ScopedThreadConnection &) = delete;

    const QString &name() const { return m_name; }

private:
    QString m_name;
};
