#pragma once

#include "sync/task/ITask.h"
#include "sync/task/TaskList.h"

#include <QObject>
#include <QString>

class AiStreams;
class QNetworkAccessManager;

// Obtains the cloud AI's to-do list of one record at a time: a screen queues the record's
// remote id, the worker posts doWork about every 2050 ms, doWork starts the next record's
// stream, and the service announces the text so far (sg_info) and the outcome
// (sg_taskComplete). Stores nothing.
//
// One per process through instance(); tests make their own. Everything but the worker's
// pacing runs on the GUI thread; the task list has its own lock. Never shares its worker,
// list or network manager with SummaryService.
class TodoService : public QObject, public ITask
{
    Q_OBJECT
public:
    static constexpr int WorkerIntervalMs = 2000;
    static const QString Path; // "clientbizservice/todo/stream"

    static TodoService *instance();

    TodoService();
    ~TodoService() override;

    // Queues id unless it waits already.
    void addTask(const QString &id);
    // True from the moment doWork takes id until its stream's completion.
    bool hasTask(const QString &id) const;
    // True while id waits in the queue, before doWork takes it.
    bool isWaiting(const QString &id) const;

    // For tests: the worker's sleep (takes effect from its next cycle) and the time a stream
    // may go without a byte before it is aborted.
    void setWorkerInterval(int ms);
    void setIdleTimeout(int ms);
    // Stops the worker, waking its sleep, and ends the running streams without a word.
    void shutdown();

    Q_INVOKABLE void doWork() override;

signals:
    void sg_info(QString id, QString info);
    void sg_taskComplete(QString id, QString err);

private slots:
    void todoWork(QString id);

private:
    TaskList<QString> m_tasks;
    QNetworkAccessManager *m_network; // child
    AiStreams *m_streams;             // child
};
