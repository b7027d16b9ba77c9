#pragma once

#include "store/entity/RecordEntity.h"
#include "store/entity/SentenceEntity.h"
#include "sync/offline/AsrTaskEntity.h"
#include "sync/task/ITask.h"
#include "sync/task/TaskList.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <vector>

// Has a finished, synced recording transcribed again on the server: sends the job, polls
// its completion every 5000 ms (a poll waits while the last one is unanswered), fetches the finished record and writes its fields,
// sentences and to-dos into the database, then announces sg_asrComplete once. Also stores
// (and, for a synced record, uploads) a transcript the user edited.
//
// One per process through instance(), on the GUI thread; tests make their own. Everything
// runs on the GUI thread; the pacing thread (2000 ms) and one polling thread per waiting job
// only post queued calls. m_tasks has its own lock; the in-flight list and the pollers are
// touched on the GUI thread only.
class AsrOfflineService : public QObject, public ITask
{
    Q_OBJECT
public:
    // Posts pollingWaitAst(remoteid, language, recordId) at once and then every interval
    // until stopped; a stop wakes its sleep.
    class PollingWaitAstThread : public PacingThread
    {
    public:
        PollingWaitAstThread(AsrOfflineService *owner, const char *method, const QString &remoteid,
                             const QString &language, const QString &recordId, int intervalMs);
    };

    static AsrOfflineService *instance();

    AsrOfflineService();
    ~AsrOfflineService() override;

    void addTask(const AsrTaskEntity &task);
    // True while a job of the record is in flight; queued jobs do not count.
    bool hasTask(const QString &id) const;
    // Stores an edited transcript; for a synced record after the cloud accepted it.
    void updateContent(const RecordEntity &record, const QList<QList<SentenceEntity>> &paragraphs);
    // Fetches the finished cloud record of the job of recordId.
    void detailRequest(const QString &remoteId, const QString &recordId);
    // Writes a fetched record detail for the job of recordId and ends the job.
    void onDetailResponse(const QByteArray &reply, const QString &cloudId, const QString &recordId);

    // Before start: the pacing and the polling intervals.
    void setIntervals(int workerMs, int pollMs);
    // Stops the pacing and polling threads and waits for them; the destructor calls it.
    void shutdown();

    Q_INVOKABLE void doWork() override;

    static constexpr int WorkerIntervalMs = 2000;
    static constexpr int PollIntervalMs = 5000;
    static constexpr int DetailTimeoutMs = 10000;

signals:
    void sg_asrComplete(QString id, bool success, bool role);
    void sg_taskComplete(QString id, bool success);
    void sg_updateComplete(QString id, bool success);

private slots:
    void asrRecord(AsrTaskEntity task);
    void asrRequest(InnerTaskEntity *taskentity);
    void onTaskComplete(QString id, bool success);

private:
    Q_INVOKABLE void pollingWaitAst(QString remoteid, QString language, QString recordId);

    void onContentOfflineReply(const QByteArray &data, const QString &recordId);
    void onCompleteReply(const QByteArray &data, const QString &remoteid, const QString &language,
                         const QString &recordId);
    // The record's poll has its answer; the next one may go out.
    void pollAnswered(const QString &recordId);
    void ensurePolling(const QString &remoteid, const QString &language, const QString &recordId);
    void stopPolling(const QString &recordId);
    // Ends the record's job unsuccessfully when it is still at stage; a late failure of a job
    // that ended already is only dropped.
    void failJob(const QString &recordId, InnerTaskEntity::Stage stage, const QString &request, const QString &error);
    // The first in-flight job of the record; null when none.
    InnerTaskEntity *job(const QString &recordId) const;
    // The job of the record when it is at one of these stages; null otherwise.
    InnerTaskEntity *jobAt(const QString &recordId, std::initializer_list<InnerTaskEntity::Stage> stages) const;
    void replaceSentences(const QString &recordId, const QList<SentenceEntity> &sentences);
    // Writes the record's columns and sentences, and the list time when given; announces it.
    void finishUpdate(const RecordEntity &record, const QList<SentenceEntity> &sentences, const RowMap &columns,
                      const QString &listUpdateTime = QString());

    TaskList<AsrTaskEntity> m_tasks;
    std::vector<std::unique_ptr<InnerTaskEntity>> m_inFlight;
    std::map<QString, std::unique_ptr<PollingWaitAstThread>> m_pollers; // by local record id
    int m_pollIntervalMs = PollIntervalMs;
};
