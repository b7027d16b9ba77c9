/*
 * Paces summary requests and passes on their streams. addTask() queues an id, each doWork() call
 * takes at most one from the queue and starts its stream, and the AiStreams signals are forwarded
 * as this service's own. An id therefore counts for hasTask() from the start of its stream, not
 * while it is queued.
 */
#include "ai/service/SummaryService.h"

#include "ai/stream/AiStreams.h"
#include "cloud/entity/ai/SummaryBean.h"
#include "core/log/LogLine.h"
#include "sync/task/SharedService.h"
#include "sync/task/TaskThread.h"

#include <QNetworkAccessManager>

const QString SummaryService::Path = QStringLiteral("clientbizservice/summary/stream");

SummaryService *SummaryService::instance()
{
    return sharedService<SummaryService>();
}

SummaryService::SummaryService()
    : m_network(new QNetworkAccessManager(this)),
      m_streams(new AiStreams(Path, &AiStreamPiece::read<SummaryBean>, true, m_network, this))
{
    m_worker.reset(new TaskThread<SummaryService>(this, WorkerIntervalMs));
    m_worker->setObjectName(QStringLiteral("summary-pacer"));
    connect(m_streams, &AiStreams::info, this, &SummaryService::sg_info);
    connect(m_streams, &AiStreams::completed, this, &SummaryService::sg_taskComplete);
}

SummaryService::~SummaryService()
{
    // Work stops before its parts go: first the worker and the streams, then the queue. The
    // streams are deleted before the network manager they post through; an explicitly deleted
    // child leaves its parent's list, so it is not deleted twice.
    shutdown();
    m_worker.reset();
    m_tasks.clear();
    delete m_streams;
    delete m_network;
    LOG_LINE(QStringLiteral("~SummaryService end"));
}

void SummaryService::addTask(const QString &id)
{
    m_tasks.add(id);
}

bool SummaryService::hasTask(const QString &id) const
{
    return m_streams->contains(id);
}

void SummaryService::setWorkerInterval(int ms)
{
    m_worker->setInterval(ms);
}

void SummaryService::setIdleTimeout(int ms)
{
    m_streams->setIdleTimeout(ms);
}

void SummaryService::shutdown()
{
    stopWorker();
    m_streams->abortAll();
}

void SummaryService::doWork()
{
    const QString id = m_tasks.takeFirstTask();
    if (!id.isEmpty())
        todoWork(id);
}

void SummaryService::todoWork(QString id)
{
    m_streams->start(id);
}
