// The offline transcription's result writer and the upload of an edited transcript.
#include "sync/offline/AsrOfflineService.h"

#include "cloud/entity/detail/CloudDetailEntity.h"
#include "cloud/entity/sync/CloudRecordSyncBean.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/settings/VorxSetting.h"
#include "core/toast/ToastSink.h"
#include "store/db/Dbmanager.h"
#include "store/entity/RecordSyncEntity.h"
#include "store/entity/RecordTodoEntity.h"
#include "sync/offline/CloudDetailRows.h"
#include "sync/task/ServiceRequest.h"


namespace {

const QString kWriterConnection = QStringLiteral("main");
const QString kContentUpdatePath = QStringLiteral("clientbizservice/transfer/content/update");
constexpr int kSubtitleSentences = 5;

} // namespace

// Does not check the job's stage itself; the callback in detailRequest does that before calling.
// Each way out emits sg_taskComplete once, since that signal is what removes the job.
void AsrOfflineService::onDetailResponse(const QByteArray &reply, const QString &cloudId, const QString &recordId)
{
    LOG_LINE(QStringLiteral("onResopnse"));
    CloudDetailEntity detail;
    ResponseResult result;
    result.bean = &detail;
    if (!parseResponse(reply, result)) {
        LOG_LINE(QStringLiteral("fail:") + result.desc);
        emit sg_taskComplete(recordId, false);
        return;
    }
    LOG_LINE(QStringLiteral("succ:"));
    // The job's own record is written; the reply's id is only a claim of the server.
    if (detail.app_record_id != recordId)
        LOG_LINE(QStringLiteral("detail of %1 names record \"%2\"; written under %1").arg(recordId, detail.app_record_id));

    // The record, its sentences and its to-dos together, or none of them.
    if (!CloudDetailRows::of(detail, recordId, cloudId).store(kWriterConnection, recordId, cloudId)) {
        LOG_LINE(QStringLiteral("detail of %1 not stored").arg(recordId));
        emit sg_taskComplete(recordId, false);
        return;
    }
    // The rows are stored by now, so whoever hears of the success can load the new transcript.
    emit sg_taskComplete(recordId, true);
}

void AsrOfflineService::replaceSentences(const QString &recordId, const QList<SentenceEntity> &sentences)
{
    if (!Dbmanager::instance()->sentenceDAO(kWriterConnection, false).replaceByRecord(recordId, sentences))
        LOG_LINE(QStringLiteral("sentences of %1 not replaced").arg(recordId));
}

// A synced record is sent to the cloud first and the local rows stay as they are until it accepts,
// so a rejected or failed upload changes nothing here. A record without a cloud id is written at
// once.
void AsrOfflineService::updateContent(const RecordEntity &record, const QList<QList<SentenceEntity>> &paragraphs)
{
    QList<SentenceEntity> sentences;
    for (const QList<SentenceEntity> &paragraph : paragraphs)
        sentences.append(paragraph);
    QString subtitle;
    // The first five sentences are joined without a separator: of seven, the last two are left
    // out, and of three, all are used. No sentences give an empty subtitle, which is still
    // written.
    for (int i = 0; i < sentences.size() && i < kSubtitleSentences; ++i)
        subtitle += sentences[i].CONTENT;

    if (record.REMOTEID.isEmpty()) {
        // No update times and no list time are passed, as these come from the cloud's answer.
        finishUpdate(record, sentences, {{QStringLiteral("SUBTITLE"), subtitle}});
        return;
    }
    RecordSyncEntity sync(record, sentences);
    sync.uploadState = 0;
    const QString id = record.ID;
    // The success callback captures copies of the record and sentences, because the caller's
    // references may be gone when the answer arrives.
    ServiceRequest::post(
        this, kContentUpdatePath, sync.toJson(),
        [this, record, sentences, subtitle](QByteArray data) {
            CloudRecordSyncBean bean;
            ResponseResult result;
            result.bean = &bean;
            const bool ok = parseResponse(data, result);
            // The arg() overload for several values takes only strings, so the number is filled
            // into %4 by a second call.
            LOG_LINE(QStringLiteral("content update of %1: %2 %3 %4")
                         .arg(record.ID, result.error_code, result.desc)
                         .arg(bean.update_time));
            if (!ok) {
                emit sg_updateComplete(record.ID, false);
                return;
            }
            // One server time goes to both time columns and the record list's time, which keeps
            // the three equal.
            const QString updateTime = QString::number(bean.update_time);
            finishUpdate(record, sentences,
                         {{QStringLiteral("UPDATETIME"), updateTime},
                          {QStringLiteral("UPDATETIMELOCAL"), updateTime},
                          {QStringLiteral("SUBTITLE"), subtitle}},
                         updateTime);
        },
        [this, id](QString error) {
            LOG_LINE(QStringLiteral("content update of %1 failed: %2").arg(id, error));
            emit sg_updateComplete(id, false);
        });
}

void AsrOfflineService::finishUpdate(const RecordEntity &record, const QList<SentenceEntity> &sentences,
                                     const RowMap &columns, const QString &listUpdateTime)
{
    Dbmanager::instance()->recordDAO(kWriterConnection, false).update(record.ID, columns);
    replaceSentences(record.ID, sentences);
    // Empty for a record that is not synced; the stored list time then stays as it was.
    if (!listUpdateTime.isEmpty())
        VorxSetting::instance()->setCommonValue(QStringLiteral("cloud_record_list_update_time"), listUpdateTime);
    emit sg_updateComplete(record.ID, true);
    ToastSink::show(0, tr("Modification saved"));
}
