/*
 * Runs to-do streams from a queue, with AiStreams doing the network work and its signals forwarded
 * unchanged. An id moves from isWaiting() to hasTask() when doWork() takes it, and one that is
 * queued again during its stream answers true to both.
 */
#include "ai/service/TodoService.h"

#include "ai/stream/AiStreams.h"
#include "cloud/entity/ai/TodoBean.h"
#include "core/log/LogLine.h"
#include "sync/task/SharedService.h"
#include "sync/task/TaskThread.h"

#include <QNetworkAccessManager>

const QString TodoService::Path = QStringLiteral("clientbizservice/todo/stream");

TodoService *TodoService::instance()
{
    return sharedService<TodoService>();
}

TodoService::TodoService()
    : m_network(new QNetworkAccessManager(this)),
      m_streams(new AiStreams(Path, &AiStreamPiece::read<TodoBean>, false, m_network, this))
{
    m_worker.reset(new TaskThread<TodoService>(this, WorkerIntervalMs));
    m_worker->setObjectName(QStringLiteral("todo-pacer"));
    connect(m_streams, &AiStreams::info, this, &TodoService::sg_info);
    connect(m_streams, &AiStreams::completed, this, &TodoService::sg_taskComplete);
}

TodoService::~TodoService()
{
    // The worker is stopped and destroyed before the queue it draws from is cleared, and the
    // streams go before the network manager that serves them.
    shutdown();
    m_worker.reset();
    m_tasks.clear();
    delete m_streams;
    delete m_network;
    LOG_LINE(QStringLiteral("~TodoService end"));
}

void TodoService::addTask(const QString &id)
{
    m_tasks.add(id);
}

bool TodoService::hasTask(const QString &id) const
{
    return m_streams->contains(id);
}

bool TodoService::isWaiting(const QString &id) const
{
    return m_tasks.items().contains(id);
}

void TodoService::setWorkerInterval(int ms)
{
    m_worker->setInterval(ms);
}

void TodoService::setIdleTimeout(int ms)
{
    m_streams->setIdleTimeout(ms);
}

void TodoService::shutdown()
{
    // The worker stops first, so that it asks for no further stream while the running ones are
    // aborted. Queued ids stay in the list.
    stopWorker();
    m_streams->abortAll();
}

void TodoService::doWork()
{
    const QString id = m_tasks.takeFirstTask();
    // An empty id means that there was nothing to take, so this cycle starts no stream.
    if (!id.isEmpty())
        todoWork(id);
}

void TodoService::todoWork(QString id)
{
    m_streams->start(id);
}
