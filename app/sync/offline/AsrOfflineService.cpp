/*
 * Moves transcription jobs through the stages Requesting, Waiting and Fetching, with one kind of
 * server request for each. The request callbacks hold the local record id rather than a job
 * pointer and look the job up again, so an answer for a job that has ended or moved on is dropped.
 * Success and failure both leave through sg_taskComplete, whose slot removes the job and its
 * poller before the result is announced. The threads only post calls back to the service.
 */
#include "sync/offline/AsrOfflineService.h"

#include "cloud/entity/detail/ContentOfflineEntity.h"
#include "cloud/entity/detail/offlineCompleteEntity.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "store/db/Dbmanager.h"
#include "sync/task/SharedService.h"
#include "sync/task/ServiceRequest.h"
#include "sync/task/TaskThread.h"

#include <QJsonArray>

namespace {

const QString kOfflineConnection = QStringLiteral("main");
const QString kOfflinePath = QStringLiteral("clientbizservice/transfer/content/offline");
const QString kCompletePath = QStringLiteral("clientbizservice/transfer/record/offline/complete");
const QString kDetailPath = QStringLiteral("clientbizservice/transfer/detail");

} // namespace

AsrOfflineService::PollingWaitAstThread::PollingWaitAstThread(AsrOfflineService *owner, const char *method,
                                                              const QString &remoteid, const QString &language,
                                                              const QString &recordId, int intervalMs)
    : PacingThread(
          [owner, method, remoteid, language, recordId] {
              // The method is looked up by name and argument types, so it must stay invokable and
              // take three QStrings. The lambda runs on the polling thread, which makes the
              // automatic connection a queued one.
              QMetaObject::invokeMethod(owner, method, Qt::AutoConnection, Q_ARG(QString, remoteid),
                                        Q_ARG(QString, language), Q_ARG(QString, recordId));
          },
          intervalMs, 0, true)
{
}

AsrOfflineService *AsrOfflineService::instance()
{
    return sharedService<AsrOfflineService>();
}

AsrOfflineService::AsrOfflineService()
{
    qRegisterMetaType<AsrTaskEntity>("AsrTaskEntity");
    qRegisterMetaType<InnerTaskEntity *>("InnerTaskEntity*");
    m_worker.reset(new TaskThread<AsrOfflineService>(this, WorkerIntervalMs));
    m_worker->setObjectName(QStringLiteral("offline-asr-pacer"));
    // Direct, so the job is already removed when an emit of sg_taskComplete returns; a job pointer
    // held across that emit is dangling.
    connect(this, &AsrOfflineService::sg_taskComplete, this, &AsrOfflineService::onTaskComplete, Qt::DirectConnection);
}

AsrOfflineService::~AsrOfflineService()
{
    // The threads must end while this object is still whole; ~ITask would stop the worker only
    // after the members here are gone.
    shutdown();
    m_tasks.clear();
    LOG_LINE(QStringLiteral("~AsrOfflineService end"));
    m_inFlight.clear();
}

void AsrOfflineService::shutdown()
{
    stopWorker();
    // All are told to stop first, so they wind down together and the clear does not wait for one
    // after another.
    for (auto &poller : m_pollers)
        poller.second->stop();
    m_pollers.clear(); // each waits for its thread
}

void AsrOfflineService::setIntervals(int workerMs, int pollMs)
{
    m_worker->setInterval(workerMs);
    // Read when a poller is created; one that runs already keeps its interval.
    m_pollIntervalMs = pollMs;
}

void AsrOfflineService::addTask(const AsrTaskEntity &task)
{
    // Role is left out of the comparison: ("r1", "en", 2) matches ("r1", "en", 0), but not ("r1",
    // "en,fr", 2).
    m_tasks.add(task, [](const AsrTaskEntity &a, const AsrTaskEntity &b) { return a.sameJob(b); });
}

bool AsrOfflineService::hasTask(const QString &id) const
{
    return job(id) != nullptr;
}

// Starts at most one job per cycle and does not wait for earlier ones, so several can be in
// flight.
void AsrOfflineService::doWork()
{
    const AsrTaskEntity task = m_tasks.takeFirstTask();
    if (!task.recordId.isEmpty())
        asrRecord(task);
}

void AsrOfflineService::asrRecord(AsrTaskEntity task)
{
    // Written before the request goes out; a job that fails later does not put the old languages
    // back.
    Dbmanager::instance()->recordDAO(kOfflineConnection, false).update(task.recordId, {{QStringLiteral("LANGUAGE"), task.languages}});
    // Held by pointer, so the address passed on stays valid when the vector grows, until the job
    // is erased.
    m_inFlight.emplace_back(new InnerTaskEntity(task));
    asrRequest(m_inFlight.back().get());
}

void AsrOfflineService::asrRequest(InnerTaskEntity *taskentity)
{
    // A copy, because the emit below destroys taskentity before it returns.
    const QString recordId = taskentity->recordId;
    const RecordEntity record = Dbmanager::instance()->recordDAO(kOfflineConnection, false).load(recordId);
    if (record.REMOTEID.isEmpty()) {
        emit sg_taskComplete(recordId, false);
        return;
    }
    QJsonArray languages;
    // "en,fr" and "en,,fr" both give ["en", "fr"]; an empty string gives an empty array.
    for (const QString &language : taskentity->languages.split(QLatin1Char(','), Qt::SkipEmptyParts))
        languages.append(language);
    const QJsonObject body{
        {QStringLiteral("record_id"), record.REMOTEID},
        {QStringLiteral("languages"), languages},
        {QStringLiteral("tc"), false},
        {QStringLiteral("role_size"), taskentity->role},
    };
    ServiceRequest::post(
        this, kOfflinePath, body, [this, recordId](QByteArray data) { onContentOfflineReply(data, recordId); },
        [this, recordId](QString error) {
            failJob(recordId, InnerTaskEntity::Stage::Requesting, QStringLiteral("content offline"), error);
        });
}

void AsrOfflineService::onContentOfflineReply(const QByteArray &data, const QString &recordId)
{
    if (!jobAt(recordId, {InnerTaskEntity::Stage::Requesting}))
        return;
    ContentOfflineEntity bean;
    ResponseResult result;
    result.bean = &bean;
    const bool ok = parseResponse(data, result);
    LOG_LINE(bean.toString() + QStringLiteral(" desc: ") + result.desc);
    if (!ok) {
        emit sg_taskComplete(recordId, false);
        return;
    }
    // The first poll is sent directly, without a thread; a poller is created only once an answer
    // has status 0.
    pollingWaitAst(bean.record_id, QString(), recordId);
}

void AsrOfflineService::pollingWaitAst(QString remoteid, QString language, QString recordId)
{
    // Requesting admits the first, direct call and Waiting the poller's posts. Fetching is
    // refused, so a post still queued when the job finished on the server sends nothing.
    InnerTaskEntity *entry = jobAt(recordId, {InnerTaskEntity::Stage::Requesting, InnerTaskEntity::Stage::Waiting});
    if (!entry)
        return; // a poll posted before the job ended
    if (entry->pollOpen)
        return; // the last poll is not answered yet
    entry->stage = InnerTaskEntity::Stage::Waiting;
    // With polls every 5 s and an answer that takes 12 s, the posts at 5 s and 10 s are dropped
    // and the one at 15 s is sent.
    entry->pollOpen = true;
    ServiceRequest::post(
        this, kCompletePath, {{QStringLiteral("record_id"), remoteid}},
        [this, remoteid, language, recordId](QByteArray data) {
            // Cleared before the answer is looked at, so the early returns in onCompleteReply
            // cannot block the next poll.
            pollAnswered(recordId);
            onCompleteReply(data, remoteid, language, recordId);
        },
        [this, recordId](QString error) {
            pollAnswered(recordId);
            failJob(recordId, InnerTaskEntity::Stage::Waiting, QStringLiteral("offline complete"), error);
        });
}

void AsrOfflineService::pollAnswered(const QString &recordId)
{
    if (InnerTaskEntity *entry = job(recordId))
        entry->pollOpen = false;
}

void AsrOfflineService::onCompleteReply(const QByteArray &data, const QString &remoteid, const QString &language,
                                        const QString &recordId)
{
    InnerTaskEntity *entry = jobAt(recordId, {InnerTaskEntity::Stage::Waiting});
    if (!entry)
        return;
    offlineCompleteEntity bean;
    ResponseResult result;
    result.bean = &bean;
    if (!parseResponse(data, result))
        return;
    bool isNumber = false;
    // toInt() also returns 0 for text that is no number, which without the flag would count as
    // status 0 and keep the polling going.
    const int status = bean.status.toInt(&isNumber);
    if (!isNumber)
        return;
    // Status 0 keeps polling, 1 goes on to fetch the result, and 2 ends the job as failed.
    switch (status) {
    case 0:
        ensurePolling(remoteid, language, recordId);
        break;
    case 1:
        stopPolling(recordId);
        // Set before the request, as the callbacks of detailRequest accept an answer only at this
        // stage. The entry is still valid here: stopPolling touches the pollers, not the job list.
        entry->stage = InnerTaskEntity::Stage::Fetching;
        detailRequest(remoteid, recordId);
        UserManager::instance()->transferPackages();
        break;
    case 2:
        stopPolling(recordId);
        emit sg_taskComplete(recordId, false);
        break;
    default:
        break;
    }
}

void AsrOfflineService::ensurePolling(const QString &remoteid, const QString &language, const QString &recordId)
{
    const auto found = m_pollers.find(recordId);
    // The poller's own answers with status 0 come through here too and must not start a second
    // thread.
    if (found != m_pollers.end() && found->second->isRunning() && !found->second->isStopped())
        return;
    auto poller = std::make_unique<PollingWaitAstThread>(this, "pollingWaitAst", remoteid, language, recordId,
                                                         m_pollIntervalMs);
    poller->setObjectName(QStringLiteral("offline-asr-poll"));
    poller->start(QThread::InheritPriority);
    // Replacing a poller that has ended destroys the old one, which joins its thread first.
    m_pollers[recordId] = std::move(poller);
}

void AsrOfflineService::stopPolling(const QString &recordId)
{
    const auto found = m_pollers.find(recordId);
    // Normal for a job that ended before any answer had status 0.
    if (found == m_pollers.end())
        return;
    found->second->stop();
    m_pollers.erase(found); // waits for the thread, which the stop woke
}

// Does not set the stage itself: unless the job is at Fetching when the answer comes, the answer
// is dropped.
void AsrOfflineService::detailRequest(const QString &remoteId, const QString &recordId)
{
    ServiceRequest::post(
        this, kDetailPath, {{QStringLiteral("record_id"), remoteId}},
        [this, remoteId, recordId](QByteArray data) {
            if (jobAt(recordId, {InnerTaskEntity::Stage::Fetching}))
                onDetailResponse(data, remoteId, recordId);
        },
        [this, recordId](QString error) {
            failJob(recordId, InnerTaskEntity::Stage::Fetching, QStringLiteral("detail"), error);
        },
        DetailTimeoutMs);
}

void AsrOfflineService::onTaskComplete(QString id, bool success)
{
    LOG_LINE(id);
    stopPolling(id);
    bool role = false;
    // Runs backwards: erase() returns the position after the removed job, and the next decrement
    // steps to the one before it. If the record has several jobs, all go and the earliest decides
    // role: roles 2 then -1 give true.
    for (auto it = m_inFlight.end(); it != m_inFlight.begin();) {
        --it;
        if ((*it)->recordId == id) {
            role = (*it)->role != -1;
            it = m_inFlight.erase(it);
        }
    }
    // Sent after the removal, so hasTask(id) is already false for a directly connected listener.
    emit sg_asrComplete(id, success, role);
}

void AsrOfflineService::failJob(const QString &recordId, InnerTaskEntity::Stage stage, const QString &request,
                                const QString &error)
{
    if (!jobAt(recordId, {stage}))
        return; // ended already
    LOG_LINE(QStringLiteral("%1 of %2 failed: %3").arg(request, recordId, error));
    emit sg_taskComplete(recordId, false);
}

InnerTaskEntity *AsrOfflineService::job(const QString &recordId) const
{
    for (const auto &entry : m_inFlight) {
        if (entry->recordId == recordId)
            return entry.get();
    }
    return nullptr;
}

InnerTaskEntity *AsrOfflineService::jobAt(const QString &recordId,
                                          std::initializer_list<InnerTaskEntity::Stage> stages) const
{
    InnerTaskEntity *entry = job(recordId);
    if (!entry)
        return nullptr;
    for (InnerTaskEntity::Stage stage : stages) {
        if (entry->stage == stage)
            return entry;
    }
    return nullptr;
}
