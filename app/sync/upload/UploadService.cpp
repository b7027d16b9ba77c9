/*
 * Drives a recording through a chain of asynchronous steps, each started by the outcome of the one
 * before. doWork takes an id from the queue, pool tasks prepare the MP3, two permission requests
 * follow, a pool task stores the file and a last request syncs the record. m_workingRid ties the
 * chain together: while it is set doWork takes nothing new, so each way out of the chain has to
 * reach endRecord or the queue stands still. Steps resumed by a signal or a successful reply first
 * check that the same user is still signed in. A failed store still goes on to the sync, whereas
 * earlier failures end the record at once.
 */
#include "sync/upload/UploadService.h"

#include "cloud/entity/sync/CloudPermissionApplyBean.h"
#include "cloud/entity/sync/CloudRecordSyncBean.h"
#include "cloud/entity/sync/OSSPermissionApplyBean.h"
#include "cloud/http/ResponseResult.h"
#include "usage/OpcodeManager.h"
#include "core/session/UserManager.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/probes/RecordingProbe.h"
#include "platform/oss/Vorx_oss.h"
#include "store/db/Dbmanager.h"
#include "sync/task/SharedService.h"
#include "store/entity/RecordSyncEntity.h"
#include "sync/task/ServiceRequest.h"

#include <QJsonArray>

namespace {

const QString kUploadConnection = QStringLiteral("main");
const QString kCloudPermissionPath = QStringLiteral("clientbizservice/cloudspace/permission/apply");
const QString kFilePermissionPath = QStringLiteral("clientbizservice/file/permission/apply");
const QString kSyncPath = QStringLiteral("clientbizservice/transfer/upload/sync");

// Read anew for each request, so a change applies from the next request on; those already sent
// keep their time-out.
std::atomic<int> g_uploadRequestTimeoutMs{UploadService::DefaultRequestTimeoutMs};

// For the service's own thread only, as it uses the named main connection; pool tasks open their
// own through ScopedThreadConnection.
RecordDAO mainRecords()
{
    return Dbmanager::instance()->recordDAO(kUploadConnection, false);
}

} // namespace

int UploadService::UsageGate::recordType() const
{
    return RecordingProbe::activeRecordType();
}

bool UploadService::UsageGate::listUpdating() const
{
    return m_service->m_listUpdating.load();
}

bool UploadService::UsageGate::uploadIdle() const
{
    return m_service->isIdle();
}

void UploadService::setRequestTimeoutMs(int ms)
{
    g_uploadRequestTimeoutMs.store(ms > 0 ? ms : DefaultRequestTimeoutMs);
}

int UploadService::requestTimeoutMs()
{
    return g_uploadRequestTimeoutMs.load();
}

UploadService *UploadService::instance()
{
    return sharedService<UploadService>();
}

UploadService::UploadService()
{
    // Qt has to know the type by name before it can carry a RecordEntity in a queued call.
    qRegisterMetaType<RecordEntity>("RecordEntity");
    // Both signals are also emitted from pool threads. With this as receiver, AutoConnection then
    // queues the handler to the service's thread, while an emission on that thread runs it at
    // once.
    connect(this, &UploadService::sg_mp3Completed, this, &UploadService::onMp3Completed, Qt::AutoConnection);
    connect(this, &UploadService::sg_notifyState, this,
            [this](int state, const QString &, const QString &id) { onStoreOutcome(state, id); }, Qt::AutoConnection);
    // Made here rather than at the first start, so that ids queued before it are kept.
    m_taskList.reset(new TaskList<QString>);
    Vorx_oss::init();
    OpcodeManager::setUploadGate(&m_gate);
}

// The order matters: shutdown comes first, so that no thread or task still uses the members, and
// the gate is withdrawn before m_gate, which it points to, is destroyed. Vorx_oss is released
// last, once no upload can be running.
UploadService::~UploadService()
{
    LOG_LINE(QStringLiteral("~UploadService start"));
    shutdown();
    OpcodeManager::setUploadGate(nullptr);
    m_thread.reset();
    m_taskList.reset();
    Vorx_oss::release();
    LOG_LINE(QStringLiteral("~UploadService end"));
}

// Stops the sources of work before waiting for the work itself: first the pacing thread, so that
// no further doWork is posted, then the running object upload, then the pool. Without the abort
// the final wait would last as long as the upload does.
void UploadService::shutdown()
{
    if (m_thread) {
        m_thread->stop();
        m_thread->wait();
    }
    {
        // The flag and the pointer change under one lock, so no upload slips between them: one
        // already registered is aborted here, and one registering later sees the flag and aborts
        // itself. The lock also keeps the uploader alive during abort, since its task must take it
        // to unregister before the object goes.
        QMutexLocker lock(&m_uploadLock);
        m_shuttingDown = true;
        if (m_activeUpload)
            m_activeUpload->abort();
    }
    // Waits without m_uploadLock, which uploadFileAsync needs in order to finish; holding it here
    // would deadlock.
    m_pool.waitForDone();
}

void UploadService::start()
{
    if (!m_started) {
        m_thread.reset(new innerThread(this));
        m_thread->setObjectName(QStringLiteral("upload-pacer"));
        m_started = true;
    }
    // A thread already stopped by shutdown is not started again, so a later sign-in does not
    // revive the service.
    if (!m_thread->isRunning() && !m_thread->isStopped())
        m_thread->start(QThread::InheritPriority);
}

void UploadService::addTask(const QString &id)
{
    LOG_LINE(QStringLiteral("addTask ") + id);
    if (m_taskList)
        m_taskList->add(id);
}

// May be called repeatedly: ids already waiting are not added twice, and one queued while its
// upload is in flight is dropped by doWork once it has a REMOTEID.
void UploadService::addTaskFromDB()
{
    const QList<RecordEntity> records = mainRecords().loadNotUploaded();
    if (records.isEmpty() || !m_taskList)
        return;
    LOG_LINE(QStringLiteral("length: %1").arg(records.size()));
    for (const RecordEntity &record : records)
        m_taskList->add(record.ID);
}

bool UploadService::isIdle() const
{
    return !m_started || !m_taskList || m_taskList->isEmpty();
}

QString UploadService::workingRid() const
{
    // Returns a copy under the lock, because a pool task may clear the id through endRecord at the
    // same moment.
    QMutexLocker lock(&m_mutex);
    return m_workingRid;
}

// Takes up at most one record per call. The checks before takeFirstTask leave the queue untouched,
// so an id waits for a later cycle instead of being lost.
void UploadService::doWork()
{
    if (m_listUpdating.load()) {
        LOG_LINE(QStringLiteral("in list updating, return"));
        return;
    }
    const QString working = workingRid();
    if (!working.isEmpty()) {
        LOG_LINE(QStringLiteral("working rid: ") + working);
        return;
    }
    if (!m_taskList)
        return;
    const QString id = m_taskList->takeFirstTask();
    // An empty string is what takeFirstTask returns when nothing waits.
    if (id.isEmpty())
        return;
    LOG_LINE(QStringLiteral("------------------upload start------------------ ") + id);
    {
        // The id and the user are set together, so that sameUser later compares against whoever
        // was signed in when the record was taken.
        QMutexLocker lock(&m_mutex);
        m_workingRid = id;
        m_workingUser = UserManager::instance()->userId();
    }
    // Its audio is still being written; the record is queued again once it is finished.
    if (id == RecordingProbe::activeRecordId()) {
        LOG_LINE(QStringLiteral("%1 is being recorded, not uploaded now").arg(id));
        endRecord(id);
        return;
    }

    RecordEntity record = mainRecords().load(id);
    record.ID = id; // a row gone meanwhile reads as an empty record, still announced under its id
    // Already synced, for example when the id was queued a second time during its own upload;
    // going on would upload it twice.
    if (!record.REMOTEID.isEmpty()) {
        endRecord(id);
        return;
    }
    const QString mp3Path = SystemConfig::mp3FilePath(id);
    LOG_LINE(QStringLiteral("rid: %1,m_filePath: %2,m_duration: %3,m_callType: %4,mp3filepath: %5")
                 .arg(id, record.FILEPATH)
                 .arg(record.DURATION)
                 .arg(record.CALLTYPE)
                 .arg(mp3Path));
    // A record with a FILEPATH has one finished audio file to convert. Without one, type 0 is
    // mixed from its two tracks first, and other types have nothing to send. The tasks capture
    // copies because doWork returns before they run.
    if (!record.FILEPATH.isEmpty()) {
        m_pool.run([this, record, mp3Path, id] {
            tranfer2MP3(record.FILEPATH, mp3Path, id, record.DURATION, record.RECORDTYPE);
        });
    } else if (record.RECORDTYPE == 0) {
        const QString pcmPath = SystemConfig::pcmFilePath(id);
        m_pool.run([this, record, pcmPath, mp3Path] { mixPcm(record, pcmPath, mp3Path); });
    } else {
        endRecord(id);
    }
}

void UploadService::onMp3Completed(QString id, int duration, int recordType, QString mp3path)
{
    LOG_LINE(id + QStringLiteral(" backup: 1"));
    // When sameUser returns false it has already ended the record, so here and in the reply
    // handlers a plain return is enough.
    if (!sameUser(id))
        return;
    cloudPermissionApply(id, duration, recordType, mp3path);
}

void UploadService::cloudPermissionApply(const QString &id, int duration, int recordType, const QString &mp3Path)
{
    LOG_LINE(QStringLiteral("id: %1,duration: %2,recordType: %3,mp3Path: %4")
                 .arg(id)
                 .arg(duration)
                 .arg(recordType)
                 .arg(mp3Path));
    const QJsonObject body{
        {QStringLiteral("file_name"), id + QStringLiteral(".mp3")},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("record_type"), QString::number(recordType)},
    };
    // The MP3 path is not part of the request; the callback carries it along for the store step.
    ServiceRequest::post(
        this, kCloudPermissionPath, body,
        [this, id, mp3Path](QByteArray data) { onCloudPermissionApplyReply(data, id, mp3Path); },
        [this, id](QString error) { onCloudPermissionApplyError(error, id); },
        requestTimeoutMs());
}

void UploadService::onCloudPermissionApplyReply(const QByteArray &data, const QString &id, const QString &mp3Path)
{
    CloudPermissionApplyBean bean;
    ResponseResult result;
    // The result only points to the bean, so the bean has to live as long as the result is used;
    // here both last until the handler returns.
    result.bean = &bean;
    if (!parseResponse(data, result)) {
        fail(result.error_code, id);
        return;
    }
    if (!sameUser(id))
        return;
    LOG_LINE(QStringLiteral("succ:") + bean.file_path + QStringLiteral(" oss_id:") + bean.oss_id);
    // Saved before the file is stored, because tranferUploadSync loads the row afresh and so finds
    // the OSSID in it.
    mainRecords().update(id, {{QStringLiteral("OSSID"), bean.oss_id}});
    filePermissionApply(bean.file_path, id, mp3Path);
}

void UploadService::onCloudPermissionApplyError(const QString &error, const QString &id)
{
    fail(error, id);
}

// Asks for write permission on the one object key that the cloud space reply named. The reply's
// bean holds the endpoint, bucket and credentials that uploadFileAsync needs.
void UploadService::filePermissionApply(const QString &objectKey, const QString &id, const QString &filePath)
{
    LOG_LINE(QStringLiteral("id: %1,objectkey: %2,filepath: %3").arg(id, objectKey, filePath));
    LOG_LINE(QStringLiteral("start"));
    const QJsonObject body{
        {QStringLiteral("file_path"), objectKey},
        {QStringLiteral("biz_type"), QStringLiteral("call_record")},
        {QStringLiteral("permission"), QJsonArray{QStringLiteral("write")}},
    };
    ServiceRequest::post(
        this, kFilePermissionPath, body,
        [this, id, filePath](QByteArray data) { onFilePermissionApplyReply(data, id, filePath); },
        [this, id](QString error) { onFilePermissionApplyError(error, id); },
        requestTimeoutMs());
}

void UploadService::onFilePermissionApplyReply(const QByteArray &data, const QString &id, const QString &filePath)
{
    LOG_LINE(QStringLiteral("onResopnse"));
    OSSPermissionApplyBean bean;
    ResponseResult result;
    result.bean = &bean;
    if (!parseResponse(data, result)) {
        fail(result.desc, id);
        return;
    }
    if (!sameUser(id))
        return;
    LOG_LINE(QStringLiteral("succ:"));
    // UploadFile blocks until it is done, so it runs on the pool. The bean is captured by value,
    // since the local one ends with this handler.
    m_pool.run([this, id, filePath, bean] { uploadFileAsync(id, filePath, bean); });
}

void UploadService::onFilePermissionApplyError(const QString &error, const QString &id)
{
    fail(error, id);
}

// Stores the MP3 on a pool thread. It does not end the record in either case: the announced state
// 1 or 3 leads through onStoreOutcome to the sync, which does.
void UploadService::uploadFileAsync(const QString &id, const QString &filePath, const OSSPermissionApplyBean &bean)
{
    LOG_LINE(QStringLiteral("endpoint: ") + bean.oss_endpoint);
    Vorx_oss oss(bean.oss_endpoint, bean.access_key_id, bean.access_key_secret, bean.security_token);
    {
        QMutexLocker lock(&m_uploadLock);
        m_activeUpload = &oss;
        // Covers a shutdown that ran before this upload was registered and so found nothing to
        // abort.
        if (m_shuttingDown)
            oss.abort();
    }
    const QString err = oss.UploadFile(filePath, bean.oss_bucket, bean.oss_object_key);
    {
        // Unregistered before oss goes out of scope, so shutdown cannot reach a destroyed
        // uploader.
        QMutexLocker lock(&m_uploadLock);
        m_activeUpload = nullptr;
    }
    LOG_LINE(QStringLiteral("UploadFile err: ") + err);
    announce(err.isEmpty() ? 1 : 3, err, id);
}

// Hears each state the service announces, including those of the sync itself. Acting on 2 or 4
// would start the sync again after its own end, so only the two store outcomes pass.
void UploadService::onStoreOutcome(int state, const QString &id)
{
    if (state != 1 && state != 3)
        return;
    if (!sameUser(id))
        return;
    tranferUploadSync(id, state == 3);
}

// Reports the record with its sentences, also when the store failed: state 3 is sent as
// uploadState 1, state 1 as uploadState 0.
void UploadService::tranferUploadSync(const QString &id, bool uploadFailed)
{
    LOG_LINE(QStringLiteral("id: %1,state: %2").arg(id).arg(uploadFailed ? 1 : 0));
    // Loaded again because the row has changed since doWork read it, and may have been deleted in
    // the meantime.
    const RecordEntity record = mainRecords().load(id);
    if (record.ID.isEmpty()) {
        announce(4, QStringLiteral("record %1 not found").arg(id), id);
        endRecord(id);
        return;
    }
    const QList<SentenceEntity> sentences = Dbmanager::instance()->sentenceDAO(kUploadConnection, false).loadByRecord(id);
    RecordSyncEntity sync(record, sentences);
    sync.uploadState = uploadFailed ? 1 : 0;
    ServiceRequest::post(
        this, kSyncPath, sync.toJson(),
        [this, id](QByteArray data) { onTranferUploadSyncReply(data, id); },
        [this, id](QString error) { onTranferUploadSyncError(error, id); },
        requestTimeoutMs());
}

void UploadService::onTranferUploadSyncReply(const QByteArray &data, const QString &id)
{
    CloudRecordSyncBean bean;
    ResponseResult result;
    result.bean = &bean;
    if (!parseResponse(data, result)) {
        announce(4, result.desc, id);
        endRecord(id);
        return;
    }
    if (!sameUser(id))
        return;
    const QString updateTime = QString::number(bean.update_time);
    // Written before state 2 is announced, so a listener that reads the row then finds its
    // REMOTEID. Both time columns get the server's value and are therefore equal right after a
    // sync.
    mainRecords().update(id, {{QStringLiteral("REMOTEID"), bean.record_id},
                              {QStringLiteral("UPDATETIME"), updateTime},
                              {QStringLiteral("UPDATETIMELOCAL"), updateTime}});
    announce(2, QString(), id);
    LOG_LINE(QStringLiteral("------------------upload succ------------------") + id);
    endRecord(id);
}

void UploadService::onTranferUploadSyncError(const QString &error, const QString &id)
{
    announce(4, error, id);
    endRecord(id);
}

void UploadService::announce(int state, const QString &err, const QString &id)
{
    if (state == 0 || state == 4)
        LOG_LINE(QStringLiteral("------------------upload fail------------------") + id);
    emit sg_notifyState(state, err, id);
}

// Usable from pool threads as well as the service's own, since announce only logs and emits, and
// endRecord takes the lock itself.
void UploadService::fail(const QString &err, const QString &id)
{
    announce(0, err, id);
    endRecord(id);
}

// The comparison keeps a late call for one record from releasing another: if A has ended and B is
// in flight, endRecord(A) changes nothing.
void UploadService::endRecord(const QString &id)
{
    QMutexLocker lock(&m_mutex);
    if (m_workingRid == id) {
        m_workingRid.clear();
        m_workingUser.clear();
    }
}

bool UploadService::sameUser(const QString &id)
{
    QString user;
    {
        // The lock is released before endRecord is called, which takes the same non-recursive
        // mutex and would otherwise deadlock.
        QMutexLocker lock(&m_mutex);
        user = m_workingUser;
    }
    if (user == UserManager::instance()->userId())
        return true;
    LOG_LINE(QStringLiteral("signed-in user changed, upload of %1 ended").arg(id));
    endRecord(id);
    return false;
}
