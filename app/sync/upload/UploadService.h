#pragma once

#include "usage/UsageUploadGate.h"
#include "store/entity/RecordEntity.h"
#include "sync/task/PoolTasks.h"
#include "sync/task/TaskList.h"
#include "sync/task/TaskThread.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class OSSPermissionApplyBean;
class UploadService;
class Vorx_oss;

// Takes the user's recordings to the cloud, one at a time: the audio is mixed and converted
// to MP3 on the thread pool, cloud space and a storage credential are requested, the MP3 is
// stored in object storage, and the record and its sentences are synced, which gives the
// record its REMOTEID. Each stage is announced with sg_notifyState (0 stopped before the
// store, 1 stored, 2 synced, 3 store failed, 4 sync failed). A cloud request unanswered for
// requestTimeoutMs fails like a broken connection, so the next record is taken up.
//
// One per process through instance(), living on the GUI thread; tests make their own.
// Threads: the GUI thread runs doWork, the requests and their replies; the pacing thread only
// posts doWork; pool tasks mix, convert and store. addTask and isIdle may be called from any
// thread. m_mutex guards m_workingRid and m_workingUser and is held only to copy or assign;
// m_uploadLock guards m_activeUpload. Neither is held while emitting.
class UploadService : public QObject
{
    Q_OBJECT
public:
    // The pacing thread: doWork about every 1050 ms.
    class innerThread : public TaskThread<UploadService>
    {
    public:
        explicit innerThread(UploadService *owner) : TaskThread<UploadService>(owner, IntervalMs) {}
        static constexpr int IntervalMs = 1000;
    };

    static UploadService *instance();

    UploadService();
    ~UploadService() override;

    // Creates the task list and the worker on the first call; starts the worker unless it
    // runs. Called at every sign-in.
    void start();
    void addTask(const QString &id);
    // Queues the signed-in user's live records without a REMOTEID, newest first.
    void addTaskFromDB();
    // True when never started or nothing waits; the record in flight does not count.
    bool isIdle() const;
    // The record in flight; empty when none.
    QString workingRid() const;
    // Stops the worker, ends a running object upload and waits for the pool tasks. Safe to
    // call more than once; the destructor calls it.
    void shutdown();

    // Set by the record library while it synchronises its list with the cloud (from any
    // thread); while set, doWork starts nothing.
    std::atomic<bool> m_listUpdating{false};

    // Audio preparation, on pool threads.
    void mixPcm(const RecordEntity &entity, const QString &filepath, const QString &mp3path);
    void tranfer2MP3(const QString &filePath, const QString &mp3Path, const QString &rid, int duration,
                     int recordType);
    // The halved sum of each sample pair, truncated toward zero; speaker bytes past its end
    // count as silence, and an odd trailing byte of mic is returned as it was.
    static QByteArray mixPcmChunk(QByteArray mic, QByteArray speaker);
    // The WAV copy's path: the final ".pcm" replaced by ".wav", or ".wav" appended.
    static QString wavPathOf(const QString &pcmPath);

    static constexpr int MixBlockBytes = 1024;

    // How long each cloud request of an upload may go unanswered before it fails as a
    // transport error; ms <= 0 restores the default. For tests.
    static void setRequestTimeoutMs(int ms);
    static int requestTimeoutMs();
    static constexpr int DefaultRequestTimeoutMs = 60000;

signals:
    void sg_notifyState(int state, QString err, QString id);
    void sg_mp3Completed(QString id, int duration, int recordType, QString mp3path);
    void sg_uploadMP3Completed(QString id, QString filepath);

public slots:
    void onPcmMixCompleted(RecordEntity entity, QString filepath, QString mp3path);
    void onMp3Completed(QString id, int duration, int recordType, QString mp3path);

private:
    class UsageGate : public UsageUploadGate
    {
    public:
        explicit UsageGate(const UploadService *service) : m_service(service) {}
        // The recording manager's, through its probe.
        int recordType() const override;
        bool listUpdating() const override;
        bool uploadIdle() const override;

    private:
        const UploadService *m_service; // not owned
    };

    Q_INVOKABLE void doWork();

    void cloudPermissionApply(const QString &id, int duration, int recordType, const QString &mp3Path);
    void onCloudPermissionApplyReply(const QByteArray &data, const QString &id, const QString &mp3Path);
    void onCloudPermissionApplyError(const QString &error, const QString &id);
    void filePermissionApply(const QString &objectKey, const QString &id, const QString &filePath);
    void onFilePermissionApplyReply(const QByteArray &data, const QString &id, const QString &filePath);
    void onFilePermissionApplyError(const QString &error, const QString &id);
    void uploadFileAsync(const QString &id, const QString &filePath, const OSSPermissionApplyBean &bean);
    void onStoreOutcome(int state, const QString &id);
    void tranferUploadSync(const QString &id, bool uploadFailed);
    void onTranferUploadSyncReply(const QByteArray &data, const QString &id);
    void onTranferUploadSyncError(const QString &error, const QString &id);

    // Emits the state; 0 and 4 also log the failure line.
    void announce(int state, const QString &err, const QString &id);
    // announce(0, err, id), then endRecord(id).
    void fail(const QString &err, const QString &id);
    // Clears the record in flight when it is id.
    void endRecord(const QString &id);
    // False, ending the record, when another user signed in since the record was taken.
    bool sameUser(const QString &id);

    std::unique_ptr<TaskList<QString>> m_taskList;
    std::unique_ptr<innerThread> m_thread;
    bool m_started = false;

    mutable QMutex m_mutex;
    QString m_workingRid;
    QString m_workingUser;

    QMutex m_uploadLock;
    Vorx_oss *m_activeUpload = nullptr; // not owned: the pool task's uploader
    bool m_shuttingDown = false;        // under m_uploadLock

    PoolTasks m_pool;
    UsageGate m_gate{this};
};
