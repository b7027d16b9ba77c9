/*
 * Deletes, recycles, restores and exports the records selected in the detail panel. Deletion and
 * restoration change the local database first, emit sg_deleteRecord, and then post the remote ids
 * of records that have one. An export runs on the GUI thread: onFileExport plans names and texts,
 * exportFiles walks the batch, exportOne writes one record's files, and onExportComplete reports
 * the outcome or cleans up after a cancel. Its waits let events run, so a cancel can arrive
 * through m_exportCancelled and the widget itself can be destroyed; code that follows a wait tests
 * a QPointer before using members.
 */
#include "ui/material/MaterialDetailControl.h"

#include "cloud/entity/record/CloudRecordDeleteBean.h"
#include "cloud/http/HttpDownload.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/audio/AudioTranscoder.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "platform/desktop/FileRevealer.h"
#include "store/db/Dbmanager.h"
#include "sync/download/DownloadService.h"
#include "ui/HClickLabel.h"
#include "ui/Toast.h"
#include "ui/material/DeleteRecordPopupDialog.h"
#include "ui/material/DeleteRecycleRecordDialog.h"
#include "ui/material/RecordAudioFiles.h"
#include "ui/material/ExportFailPopupDialog.h"
#include "ui/material/ExportPopupDialog.h"
#include "ui/material/ExportSuccessPopupDialog.h"
#include "ui/material/ExportingPopupDialog.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

const QString kActionsTransferDeletePath = QStringLiteral("clientbizservice/transfer/delete");
const QString kActionsRecycleClearPath = QStringLiteral("clientbizservice/recycle/clear");
const QString kActionsRecycleRestorePath = QStringLiteral("clientbizservice/recycle/restore");
// Upper limit in milliseconds for one round of event processing. processEvents returns earlier
// when nothing is pending, so this is not a sleep.
constexpr int kActionsEventBudgetMs = 50;

RecordDAO actionsRecords()
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
}

// Returns a reference to a function-local static, so the probe is built on first use and
// setFreeSpaceProbe can assign through the same call.
MaterialDetailControl::FreeSpaceProbe &actionsFreeSpaceProbe()
{
    static MaterialDetailControl::FreeSpaceProbe probe;
    return probe;
}

// Asks the replacement probe when one is set, otherwise QStorageInfo. A volume that is invalid or
// not ready yields -1, which exportOne takes as unknown, not as full.
qint64 actionsFreeBytes(const QString &folder)
{
    if (const MaterialDetailControl::FreeSpaceProbe &probe = actionsFreeSpaceProbe())
        return probe(folder);
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

// UPDATETIME and UPDATETIMELOCAL of the records and the list's sync time, from a reply.
void actionsStoreCloudTime(const QStringList &ids, qint64 updateTime)
{
    const QString time = QString::number(updateTime);
    // Both columns of each record get the same text as the list's sync time below, so the three
    // values agree after a reply.
    for (const QString &id : ids)
        actionsRecords().update(id, {{QStringLiteral("UPDATETIME"), time}, {QStringLiteral("UPDATETIMELOCAL"), time}});
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::CloudRecordListUpdateTime), time);
}

// Posts body to path; onDone gets the parsed reply on success, onFailed runs on a refusal or
// a network error. Neither may reach the screen.
void actionsPost(const QString &path, const QJsonObject &body, std::function<void(const CloudRecordDeleteBean &)> onDone,
                 std::function<void()> onFailed)
{
    // The handlers run after this function has returned, so they capture path and the callbacks by
    // value.
    HttpService::instance()
        ->post(path, QString(), false)
        .body(body)
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .onResponse([path, onDone, onFailed](QByteArray data) {
            CloudRecordDeleteBean bean;
            ResponseResult result;
            // The parser reaches the bean through this pointer. The bean lives only until the
            // handler returns, so onDone has to copy what it wants to keep.
            result.bean = &bean;
            if (!parseResponse(data, result)) {
                LOG_LINE(QStringLiteral("%1 refused: %2 %3").arg(path, result.error_code, result.desc));
                onFailed();
                return;
            }
            onDone(bean);
        })
        .onError([path, onFailed](QString error) {
            LOG_LINE(QStringLiteral("%1 err: %2").arg(path, error));
            onFailed();
        })
        .exec();
}

// Lets pending clicks, repaints and network events through during an export. The screen may be
// destroyed in here, so a caller must check its QPointer before touching a member again.
void actionsKeepEventsMoving()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, kActionsEventBudgetMs);
}

// A file name of the record's title: the characters no file name may hold become "x".
QString actionsCleanTitle(const QString &title)
{
    // The expression is static and thus compiled once. The backslash is not in the class and is
    // replaced separately below. A title such as a/b\c? becomes axbxcx; an empty title stays
    // empty.
    static const QRegularExpression forbidden(QStringLiteral("[/:*?\"<>|]"));
    QString name = title;
    name.replace(forbidden, QStringLiteral("x"));
    name.replace(QLatin1Char('\\'), QLatin1Char('x'));
    return name;
}

} // namespace

void MaterialDetailControl::setFreeSpaceProbe(FreeSpaceProbe probe)
{
    // Assigning an empty function is allowed: actionsFreeBytes tests the probe before calling it
    // and then falls back to QStorageInfo.
    actionsFreeSpaceProbe() = std::move(probe);
}

// Code 2 comes from onFileExport when the folder is missing. exportOne sets 4 when a text or audio
// file cannot be written, 3 when no MP3 could be obtained and 1 when the volume is too small.
// Other codes, 0 included, give an empty string.
QString MaterialDetailControl::exportFailReason(int code)
{
    switch (code) {
    case 1:
        return tr("Insufficient disk space. Retry after freeing up.");
    case 2:
        return tr("The folder for export does not exist. Change the folder and then try again.");
    case 3:
        return tr("Download the audio file first.");
    case 4:
        return tr("Access to the folder for export is restricted. Change the folder and then try again.");
    default:
        return QString();
    }
}

// The two codes that concern the chosen folder, 2 and 4, share layout kind 1; the rest use 0.
ushort MaterialDetailControl::exportFailKind(int code)
{
    return code == 2 || code == 4 ? 1 : 0;
}

void MaterialDetailControl::initActions()
{
    // The record actions: the export button first in the row.
    m_btnExport = newRecordAction(QStringLiteral("btn_export"), tr("Export"),
                                  QStringLiteral(":/img/Resources/image/ic_material_export_white_nor.png"),
                                  QStringLiteral(":/img/Resources/image/ic_material_export_white_hover.png"));
    recordActionRow()->insertWidget(0, m_btnExport);
    connect(m_btnExport, &HClickLabel::clicked, this, &MaterialDetailControl::on_btn_export_Clicked);

    // Looks the buttons up by object name, so the widgets must be built and named before
    // initActions runs. Renaming a button elsewhere breaks its connection here.
    const auto button = [this](const char *name) { return findChild<QPushButton *>(QLatin1String(name)); };
    connect(button("btn_multi_export"), &QPushButton::clicked, this, &MaterialDetailControl::on_btn_export_Clicked);
    connect(button("btn_multi_delete"), &QPushButton::clicked, this, &MaterialDetailControl::on_btn_multi_delete_clicked);
    for (const char *name : {"btn_recycle_delete", "btn_multi_recycle_delete"})
        connect(button(name), &QPushButton::clicked, this, &MaterialDetailControl::onRecycleDeleteClicked);
    for (const char *name : {"btn_recycle_restore", "btn_multi_recycle_restore"})
        connect(button(name), &QPushButton::clicked, this, &MaterialDetailControl::onRecycleRestoreClicked);
}

// The caller passes the slot to run on confirmation, which lets one function serve both dialogs.
// The permanent flag selects the dialog only; what is really deleted is decided by onConfirm.
void MaterialDetailControl::openDeleteDialog(bool permanent, void (MaterialDetailControl::*onConfirm)())
{
    // The previous dialog of the kind is dropped: a hidden one can no longer confirm anything.
    if (permanent) {
        if (m_deleteRecycleDialog) {
            // Disconnecting takes effect at once, while deleteLater keeps the object alive until
            // control returns to the event loop.
            m_deleteRecycleDialog->disconnect();
            m_deleteRecycleDialog->deleteLater();
        }
        m_deleteRecycleDialog = new DeleteRecycleRecordDialog(this);
        connect(m_deleteRecycleDialog, &DeleteRecycleRecordDialog::sg_delete, this, onConfirm);
        m_deleteRecycleDialog->showPop();
        return;
    }
    if (m_deleteDialog) {
        m_deleteDialog->disconnect();
        m_deleteDialog->deleteLater();
    }
    m_deleteDialog = new DeleteRecordPopupDialog(this);
    connect(m_deleteDialog, &DeleteRecordPopupDialog::sg_delete, this, onConfirm);
    m_deleteDialog->showPop();
}

void MaterialDetailControl::on_btn_delete_Clicked()
{
    if (m_recordIds.isEmpty())
        return;
    // An empty REMOTEID means the record has no cloud counterpart. onDelete will then remove it
    // for good, so the permanent dialog is the one to show.
    const RecordEntity record = actionsRecords().load(m_recordIds.first());
    openDeleteDialog(record.REMOTEID.isEmpty(), &MaterialDetailControl::onDelete);
}

void MaterialDetailControl::on_btn_multi_delete_clicked()
{
    // One record without a REMOTEID is enough for the permanent dialog, because that record cannot
    // be brought back even if the others only go to the recycle bin.
    bool anyLocal = false;
    for (const QString &id : qAsConst(m_recordIds)) {
        if (actionsRecords().load(id).REMOTEID.isEmpty()) {
            anyLocal = true;
            break;
        }
    }
    openDeleteDialog(anyLocal, &MaterialDetailControl::onDelete);
}

// Splits the selection by REMOTEID: records with one are flagged as recycled, the others are
// removed with their files. For a selection of a with remote id r1 and b without one, a is
// recycled, b is deleted, and only r1 is posted.
void MaterialDetailControl::onDelete()
{
    // Works on a copy, since slots of sg_deleteRecord may change the selection while this method
    // still needs the ids.
    const QStringList ids = m_recordIds;
    QStringList cloudIds;
    QStringList remoteIds;
    QStringList localIds;
    for (const QString &id : ids) {
        const RecordEntity record = actionsRecords().load(id);
        if (record.REMOTEID.isEmpty()) {
            localIds << id;
        } else {
            cloudIds << id;
            remoteIds << record.REMOTEID;
        }
    }
    for (const QString &id : qAsConst(cloudIds))
        recycleDbRecord(id, true);
    for (const QString &id : qAsConst(localIds))
        deleteDbRecord(id);
    emit sg_deleteRecord(ids);
    // A single local record in the selection is enough for the permanent wording, matching the
    // dialog that was shown.
    const QString done = localIds.isEmpty() ? tr("Record deleted") : tr("Record permanently deleted");
    // Without remote ids there is no reply to wait for, so success is reported immediately;
    // otherwise the message depends on the reply.
    if (remoteIds.isEmpty()) {
        Toast::instance()->show(1, done);
        return;
    }
    // This path takes the ids as a JSON array under record_ids, whereas the two recycle paths take
    // one comma-separated string under record_id. The local change is already made by now, and a
    // refusal only shows a message.
    actionsPost(kActionsTransferDeletePath, {{QStringLiteral("record_ids"), QJsonArray::fromStringList(remoteIds)}},
                [cloudIds, done](const CloudRecordDeleteBean &bean) {
                    actionsStoreCloudTime(cloudIds, bean.update_time);
                    Toast::instance()->show(1, done);
                },
                [] { Toast::instance()->show(2, tr("Deletion failed. Try again later")); });
}

void MaterialDetailControl::onRecycleDeleteClicked()
{
    openDeleteDialog(true, &MaterialDetailControl::onRecycleDelete);
}

void MaterialDetailControl::onRecycleDelete()
{
    const QStringList ids = m_recordIds;
    // The remote ids must be read before the loop that deletes the rows, because they are stored
    // in those rows.
    QStringList remoteIds;
    for (const QString &id : ids) {
        const QString remoteId = actionsRecords().load(id).REMOTEID;
        if (!remoteId.isEmpty())
            remoteIds << remoteId;
    }
    for (const QString &id : ids)
        deleteDbRecord(id);
    emit sg_deleteRecord(ids);
    if (remoteIds.isEmpty()) {
        Toast::instance()->show(1, tr("Record permanently deleted"));
        return;
    }
    // The rows are gone at this point, so the success handler stores no cloud time, unlike the
    // handlers for deletion and restoration.
    actionsPost(kActionsRecycleClearPath, {{QStringLiteral("record_id"), remoteIds.join(QLatin1Char(','))}},
                [](const CloudRecordDeleteBean &) { Toast::instance()->show(1, tr("Record permanently deleted")); },
                [] { Toast::instance()->show(2, tr("Permanent deletion failed. Try again later")); });
}

// Clears the recycle flag of the whole selection, then tells the cloud about the records that have
// a remote id.
void MaterialDetailControl::onRecycleRestoreClicked()
{
    OpcodeManager::instance()->addEvent(UsageEvent::K0019);
    const QStringList ids = m_recordIds;
    QStringList cloudIds;
    QStringList remoteIds;
    for (const QString &id : ids) {
        const RecordEntity record = actionsRecords().load(id);
        if (!record.REMOTEID.isEmpty()) {
            cloudIds << id;
            remoteIds << record.REMOTEID;
        }
    }
    for (const QString &id : ids)
        recycleDbRecord(id, false);
    // The same signal as for a deletion: listeners get the ids that no longer belong to the
    // recycled records.
    emit sg_deleteRecord(ids);
    if (remoteIds.isEmpty())
        return;
    actionsPost(kActionsRecycleRestorePath, {{QStringLiteral("record_id"), remoteIds.join(QLatin1Char(','))}},
                [cloudIds](const CloudRecordDeleteBean &bean) {
                    // The handler captures only the ids, not this, as the reply can arrive after
                    // the screen has gone.
                    Toast::instance()->show(1, tr("Record restored"));
                    actionsStoreCloudTime(cloudIds, bean.update_time);
                },
                [] { Toast::instance()->show(2, tr("Restoration failed. Try again later")); });
}

void MaterialDetailControl::deleteDbRecord(QString id)
{
    const RecordDAO dao = actionsRecords();
    // The file list is derived from the row, so it has to be taken before the row is removed.
    const QStringList files = recordAudioFiles({dao.load(id)});
    // When the database removal fails, the files are left alone, so the remaining record does not
    // point at missing audio.
    if (!dao.removeWithContent(id))
        return;
    for (const QString &file : files) {
        // The row no longer exists here, so a file that cannot be removed is logged and does not
        // stop the loop.
        if (!QFile::remove(file))
            LOG_LINE(QStringLiteral("delete: file not removed ") + file);
    }
}

// Only switches RECYCLE_FLAG between "1" and "0"; the record's content and audio files stay, which
// is what makes a restore possible.
void MaterialDetailControl::recycleDbRecord(QString id, bool recycle)
{
    actionsRecords().update(id, {{QStringLiteral("RECYCLE_FLAG"), recycle ? QStringLiteral("1") : QStringLiteral("0")}});
}

// Serves both the single and the multi-selection button. Nothing is exported until the dialog
// reports a folder and a type to onFileExport.
void MaterialDetailControl::on_btn_export_Clicked()
{
    if (m_exportDialog) {
        m_exportDialog->disconnect();
        m_exportDialog->deleteLater();
    }
    m_exportDialog = new ExportPopupDialog(this);
    connect(m_exportDialog, &ExportPopupDialog::sg_export, this, &MaterialDetailControl::onFileExport);
    m_exportDialog->showPop();
}

// Plans the whole batch before any file is written. Type 1 exports audio only, type 2 text only,
// and other values both; an unwanted part is marked by an empty path, which the later steps test.
void MaterialDetailControl::onFileExport(QString dir, ushort exporttype)
{
    if (!QFileInfo(dir).isDir()) {
        auto *failed = new ExportFailPopupDialog(this);
        failed->setFailReason(exportFailReason(2), exportFailKind(2));
        failed->showPop();
        return;
    }
    // The progress dialog is created once and reused, and its connections are made together with
    // it. Connecting on each export would run onExportComplete several times per batch.
    if (!m_exportingDialog) {
        qRegisterMetaType<QList<ExportEntity>>("QList<ExportEntity>");
        m_exportingDialog = new ExportingPopupDialog(this);
        connect(this, &MaterialDetailControl::sg_exportFileProgress, m_exportingDialog,
                &ExportingPopupDialog::onExportProgress);
        connect(this, &MaterialDetailControl::sg_exportFileComplete, this, &MaterialDetailControl::onExportComplete);
        connect(m_exportingDialog, &ExportingPopupDialog::sg_exportCancel, this, &MaterialDetailControl::onExportCancel);
    }
    m_exportingDialog->setRecordId(m_recordID);
    // Must be reset before the batch starts: with a flag left from an earlier cancel, exportText
    // would skip the cloud transcript and convertForExport would return 0 at once.
    m_exportCancelled = false;
    m_exportingDialog->showPop();

    // Every record gets a name of its own in the batch: a title seen before, or a name an
    // earlier suffix made, takes the next free "(n)".
    const QPointer<MaterialDetailControl> self(this);
    QMap<QString, ushort> counts;
    QSet<QString> names;
    QList<ExportEntity> batch;
    const QString folder = QDir(dir).absolutePath();
    // The batch is the selection at the click: a transcript wait below may change the selection.
    const QStringList ids = m_recordIds;
    for (const QString &id : ids) {
        const RecordEntity record = actionsRecords().load(id);
        const QString title = actionsCleanTitle(record.TITLE);
        QString name = title;
        // For the titles A, A and A(1), the first keeps A, the second becomes A(1), and the third
        // finds its title taken and becomes A(1)(1). The counter per title saves trying the
        // suffixes already handed out.
        if (names.contains(name) || counts.contains(title)) {
            ushort count = counts.value(title);
            do
                name = title + QStringLiteral("(%1)").arg(++count);
            while (names.contains(name));
            counts[title] = count;
        } else {
            counts.insert(title, 0);
        }
        names.insert(name);
        ExportEntity entity;
        entity.recordId = id;
        entity.fileName = name;
        entity.targetDir = folder;
        entity.txtPath = folder + QLatin1Char('/') + name + QStringLiteral(".txt");
        entity.mp3Path = folder + QLatin1Char('/') + name + QStringLiteral(".mp3");
        entity.srcMp3Path = record.FILEPATHMP3;
        entity.srcWavPath = record.FILEPATH;
        entity.fileUrl = record.FILEURL;
        if (exporttype == 1)
            entity.txtPath.clear();
        else
            entity.textContent = exportText(record, name);
        // exportText may have waited for the cloud with events running. The batch consists of
        // locals, so returning is all that is needed when the widget is gone.
        if (!self)
            return;
        if (exporttype == 2)
            entity.mp3Path.clear();
        batch.append(entity);
    }
    exportFiles(batch);
}

QString MaterialDetailControl::exportText(const RecordEntity &record, const QString &name)
{
    // The text has to begin with the exact file name, because exportOne cuts off that many
    // characters when it renames the record. A record with ONLYRECORD set gets this heading alone.
    QString text = name + QStringLiteral("\n\n\n");
    if (record.ONLYRECORD != 0)
        return text;
    QList<SentenceEntity> sentences =
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).loadByRecord(record.ID);
    if (sentences.isEmpty() && !record.REMOTEID.isEmpty() && !m_exportCancelled) {
        // The transcript comes from the cloud first; a cancel ends the wait.
        const QPointer<MaterialDetailControl> self(this);
        // Set before the wait starts, since onExportCancel uses this id to emit the signal that
        // ends updateWebContent. It is cleared afterwards so that a later cancel does not signal a
        // finished wait.
        m_exportWaitingFor = record.ID;
        updateWebContent(record.ID, record.REMOTEID, false);
        if (!self)
            return text;
        m_exportWaitingFor.clear();
        // Read again because the fetch stores its result in the database. After a refusal,
        // time-out or cancel the list may still be empty, and the text then holds just the
        // heading.
        sentences = Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).loadByRecord(record.ID);
    }
    // The maps are ordered by paragraph number, so paragraphs come out ascending whatever the
    // order of the sentences; inside a paragraph the loaded order is kept.
    QMap<ushort, QString> paragraphs;
    QMap<ushort, QString> translations;
    for (const SentenceEntity &sentence : qAsConst(sentences)) {
        // Hidden sentences stay out of the file as they stay out of the transcript.
        if (sentence.PARAGRAPHID.toInt() == -1)
            continue;
        // A paragraph id that is no number from 0 to 65535 falls into paragraph 0, so its sentence
        // is still exported.
        bool ok = false;
        ushort key = sentence.PARAGRAPHID.toUShort(&ok);
        if (!ok)
            key = 0;
        // The first sentence of a paragraph decides the speaker label and later ones only append
        // their content. For RECORDTYPE 0 the microphone side gets the user's own speaker name;
        // otherwise ROLENAME is used, then the counterpart label. Other record types without a
        // role name get no label.
        if (!paragraphs.contains(key)) {
            QString label;
            if (record.RECORDTYPE == 0 && sentence.SOURCE == QLatin1String("mic"))
                label = UserManager::instance()->selfSpeakerName();
            else if (!sentence.ROLENAME.isEmpty())
                label = sentence.ROLENAME + tr(":");
            else if (record.RECORDTYPE == 0)
                label = tr("Counterpart:");
            paragraphs.insert(key, label + sentence.CONTENT);
        } else {
            paragraphs[key] += sentence.CONTENT;
        }
        if (!sentence.TRANSLATION.isEmpty())
            translations[key] += sentence.TRANSLATION;
    }
    // Each paragraph is followed by a blank line, with its translation, if there is one, between
    // them. Paragraph "Hi." translated as "Salut." gives Hi., a blank line, Salut. and another
    // blank line.
    for (auto it = paragraphs.cbegin(); it != paragraphs.cend(); ++it) {
        text += it.value();
        const QString translation = translations.value(it.key());
        if (!translation.isEmpty())
            text += QStringLiteral("\n\n") + translation;
        text += QStringLiteral("\n\n");
    }
    return text;
}

// Runs the planned records one after another and collects a result for each one started. An empty
// batch still emits both signals, so the progress dialog is closed by onExportComplete.
void MaterialDetailControl::exportFiles(QList<ExportEntity> entities)
{
    // Every wait below lets events run, in which the screen may go: nothing of it is touched
    // after one unless it is still there.
    const QPointer<MaterialDetailControl> self(this);
    const int n = entities.size();
    m_exportWritten.clear();
    m_exportBatchFolder.clear();
    m_exportTotal = n;
    m_exportDone = 0;
    // Two or more records go into a folder of their own. If it already exists or cannot be
    // created, m_exportBatchFolder stays empty and the files go straight into the chosen folder.
    if (n >= 2) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh_mm_ss"));
        const QString folder = entities.first().targetDir + tr("/Batch export%1").arg(stamp);
        // Only a folder this export made is used: an existing one may hold the user's files.
        if (!QFileInfo::exists(folder) && QDir().mkdir(folder))
            m_exportBatchFolder = folder;
    }
    // Gathered before the loop so that exportOne also knows the names planned by records that come
    // later.
    QStringList batchNames;
    for (const ExportEntity &entity : qAsConst(entities))
        batchNames << entity.fileName;
    QStringList usedNames;
    QList<ExportEntity> results;
    emit sg_exportFileProgress(m_recordID, ushort(n), 0);
    if (!self)
        return;
    for (const ExportEntity &planned : qAsConst(entities)) {
        actionsKeepEventsMoving();
        if (!self)
            return;
        ExportEntity entity = planned;
        // The planned paths point at the chosen folder and are rebuilt for the batch folder. Empty
        // paths stay empty, as they mark a part that was not requested.
        if (!m_exportBatchFolder.isEmpty()) {
            entity.targetDir = m_exportBatchFolder;
            if (!entity.txtPath.isEmpty())
                entity.txtPath = m_exportBatchFolder + QLatin1Char('/') + entity.fileName + QStringLiteral(".txt");
            if (!entity.mp3Path.isEmpty())
                entity.mp3Path = m_exportBatchFolder + QLatin1Char('/') + entity.fileName + QStringLiteral(".mp3");
        }
        exportOne(entity, batchNames, usedNames, n == 1);
        if (!self)
            return;
        // The record a cancel interrupted is appended too, so that onExportComplete can find the
        // text file it may already have written.
        results.append(entity);
        // Updated before the signal and the next record, because convertForExport takes it as the
        // base of the progress within a record.
        m_exportDone = results.size();
        emit sg_exportFileProgress(m_recordID, ushort(n), ushort(results.size()));
        if (!self)
            return;
        actionsKeepEventsMoving();
        if (!self)
            return;
        if (m_exportCancelled)
            break;
    }
    // Emitted after a cancel as well: onExportComplete does the clean-up in that case.
    emit sg_exportFileComplete(m_recordID, results);
}

// Writes the text first, then obtains and copies the MP3, and leaves the outcome in entity. A
// failed text does not stop the audio, and an audio failure afterwards replaces its error code. A
// record that succeeds keeps the code it came with.
void MaterialDetailControl::exportOne(ExportEntity &entity, const QStringList &batchNames, QStringList &usedNames,
                                      bool single)
{
    // Never over a file that is already there: the name moves on to the next free "(n)",
    // which no other record of the batch plans to use either.
    const auto taken = [&](const QString &name) {
        const QString stem = entity.targetDir + QLatin1Char('/') + name;
        return usedNames.contains(name) || (name != entity.fileName && batchNames.contains(name))
               || (!entity.txtPath.isEmpty() && QFileInfo::exists(stem + QStringLiteral(".txt")))
               || (!entity.mp3Path.isEmpty() && QFileInfo::exists(stem + QStringLiteral(".mp3")));
    };
    QString name = entity.fileName;
    // With A.txt on disk and a batch of A and A(1), the first record skips A because of the file
    // and A(1) because the other record plans it, and ends up as A(2).
    for (int count = 1; taken(name); ++count)
        name = entity.fileName + QStringLiteral("(%1)").arg(count);
    if (name != entity.fileName) {
        // Swaps the heading for the new name: going from A to A(2) drops one character and puts
        // the new name in front. The text is empty for an audio-only export and stays so.
        if (!entity.textContent.isEmpty())
            entity.textContent = name + entity.textContent.mid(entity.fileName.size());
        entity.fileName = name;
        const QString stem = entity.targetDir + QLatin1Char('/') + name;
        if (!entity.txtPath.isEmpty())
            entity.txtPath = stem + QStringLiteral(".txt");
        if (!entity.mp3Path.isEmpty())
            entity.mp3Path = stem + QStringLiteral(".mp3");
    }
    usedNames << name;

    if (!entity.txtPath.isEmpty()) {
        // QSaveFile writes to a temporary file and gives it the final name on commit, so a failed
        // write leaves no half-written text under the target name.
        QSaveFile file(entity.txtPath);
        if (file.open(QIODevice::WriteOnly) && file.write(entity.textContent.toUtf8()) >= 0 && file.commit()) {
            // Only paths in this list may be removed after a cancel, so a file is entered once it
            // is completely written.
            m_exportWritten << entity.txtPath;
        } else {
            LOG_LINE(QStringLiteral("export text failed: %1 %2").arg(entity.txtPath, file.errorString()));
            entity.textOk = false;
            entity.errorCode = 4;
        }
    }
    if (entity.mp3Path.isEmpty())
        return;
    const QPointer<MaterialDetailControl> self(this);
    const QString mp3 = exportMp3(entity, single);
    if (!self)
        return;
    // A record the cancel interrupted is no failure: its files go with the batch's others.
    if (m_exportCancelled)
        return;
    if (mp3.isEmpty()) {
        entity.audioOk = false;
        entity.errorCode = 3;
        return;
    }
    // Unknown free space does not stop the copy; the copy's own failure tells.
    const qint64 free = actionsFreeBytes(entity.targetDir);
    // Only a known value smaller than the file is refused; free space equal to the file size
    // passes, and -1 skips the check.
    if (free >= 0 && free < QFileInfo(mp3).size()) {
        entity.audioOk = false;
        entity.errorCode = 1;
        return;
    }
    // The copy of a long record takes a while too: off the GUI thread, and Cancel stops it.
    const quint16 copied = convertForExport(AudioConversion::Kind::Copy, mp3, entity.mp3Path);
    // Tested before the result, since a cancelled conversion returns 0 and would otherwise be
    // recorded as error 4.
    if (!self || m_exportCancelled)
        return;
    if (copied != 2) {
        LOG_LINE(QStringLiteral("COPY ERROR, DIR: %1 , FILEPATH: %2").arg(entity.targetDir, entity.mp3Path));
        entity.audioOk = false;
        entity.errorCode = 4;
        return;
    }
    m_exportWritten << entity.mp3Path;
}

// Tries the sources from cheapest to dearest: the existing MP3, a conversion of the local WAV,
// then a download. An empty return means no audio, which exportOne turns into error 3 unless the
// export was cancelled.
QString MaterialDetailControl::exportMp3(ExportEntity &entity, bool single)
{
    if (!entity.srcMp3Path.isEmpty() && QFileInfo::exists(entity.srcMp3Path))
        return entity.srcMp3Path;
    if (!entity.srcWavPath.isEmpty() && QFileInfo::exists(entity.srcWavPath)) {
        const QString target =
            entity.srcMp3Path.isEmpty() ? SystemConfig::mp3FilePath(entity.recordId) : entity.srcMp3Path;
        const QPointer<MaterialDetailControl> self(this);
        const quint16 converted = convertForExport(AudioConversion::Kind::WavToMp3, entity.srcWavPath, target);
        if (!self || converted != 2)
            return QString();
        // The connection name contains the current thread's id, so calls from different threads
        // use different names.
        const QString connection = QStringLiteral("MaterialDetailControl")
                                   + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
        // Storing the path and size lets the next export of this record find the MP3 in the first
        // check instead of converting again.
        Dbmanager::instance()->recordDAO(connection, true).update(
            entity.recordId, {{QStringLiteral("FILEPATHMP3"), target},
                              {QStringLiteral("FILESIZEMP3"), QString::number(QFileInfo(target).size())}});
        entity.srcMp3Path = target;
        return target;
    }
    if (entity.fileUrl.isEmpty())
        return QString();
    return downloadExportMp3(entity, single);
}

QString MaterialDetailControl::downloadExportMp3(ExportEntity &entity, bool single)
{
    // Downloaded into a folder of its own, then given the record's own name: a file of
    // another record never stands in its way or gets replaced.
    const QString temp = SystemConfig::tempPath().isEmpty() ? QDir::tempPath() : SystemConfig::tempPath();
    // The folder gets a random name and is deleted with everything in it when this function
    // returns, including a partly downloaded file.
    QTemporaryDir staging(QDir(temp).filePath(QStringLiteral("export-XXXXXX")));
    if (!staging.isValid()) {
        LOG_LINE(QStringLiteral("export download of %1: staging folder in %2 cannot be created: %3")
                     .arg(entity.recordId, temp, staging.errorString()));
        return QString();
    }
    const QString target =
        entity.srcMp3Path.isEmpty() ? SystemConfig::mp3FilePath(entity.recordId) : entity.srcMp3Path;
    const QString id = entity.recordId;
    QString result;
    auto download = std::make_unique<HttpDownload>(entity.fileUrl, staging.path());
    download->setTargetName(QFileInfo(target).fileName());
    // The handler refers to locals of this function. That holds because the download is destroyed
    // before the function ends, which also removes the connection.
    connect(download.get(), &HttpDownload::sigDownloadFinished, this, [&](const QString &filePath) {
        // QFile::rename does not overwrite: if the target exists, it fails, result stays empty and
        // the download counts as failed.
        if (!QFile::rename(filePath, target)) {
            LOG_LINE(QStringLiteral("export: downloaded audio not moved to ") + target);
            return;
        }
        actionsRecords().update(id, {{QStringLiteral("FILEPATHMP3"), target},
                                     {QStringLiteral("FILESIZEMP3"), QString::number(QFileInfo(target).size())}});
        // Set only after the move succeeded, so a non-empty result means the MP3 is in its final
        // place.
        result = target;
    });
    connect(download.get(), &HttpDownload::sigDownloadError, this,
            [id](const QString &err) { LOG_LINE(QStringLiteral("export download of %1 failed: %2").arg(id, err)); });
    const QPointer<MaterialDetailControl> self(this);
    QElapsedTimer started;
    started.start();
    download->startDownload();
    // Ends when the widget goes, the download finishes, the user cancels or the limit passes,
    // 30000 ms unless setExportWaitLimit changed it. self comes first because the later conditions
    // read members.
    while (self && !download->isFinished() && !m_exportCancelled && started.elapsed() < m_exportWaitLimit)
        actionsKeepEventsMoving();
    // Drops the download, even an unfinished one, before the result is judged.
    download.reset();
    if (!self || result.isEmpty())
        return QString();
    entity.srcMp3Path = result;
    // The player's WAV is made from the downloaded MP3, off the GUI thread.
    const QString wav = DownloadService::wavPathOf(result);
    // A failed WAV does not fail the export, as the MP3 is already there and is returned. Only the
    // database update and the player refresh are skipped.
    if (convertForExport(AudioConversion::Kind::Mp3ToWav, result, wav) != 2 || !self)
        return self ? result : QString();
    actionsRecords().update(id, {{QStringLiteral("FILEPATH"), wav},
                                 {QStringLiteral("FILESIZE"), QString::number(QFileInfo(wav).size())}});
    // The selection may have changed during the waits, so the player is given the WAV only if this
    // record is still the one shown.
    if (single && id == m_recordID)
        updateVoicePlay(id, wav);
    return result;
}

// Makes an asynchronous conversion look like a plain call by running a local event loop until the
// callback quits it. Callers treat 2 as success and must check that the widget still exists
// afterwards.
quint16 MaterialDetailControl::convertForExport(AudioConversion::Kind kind, const QString &source, const QString &target)
{
    if (m_exportCancelled)
        return 0;
    QEventLoop wait;
    // The callback can come after this function has returned, when the screen has gone. It
    // therefore touches only the shared result and a guarded pointer to the loop, not this.
    const QPointer<QEventLoop> loop(&wait);
    const auto result = std::make_shared<quint16>(0);
    const std::shared_ptr<AudioConversion> conversion =
        AudioConversion::start(kind, source, target, this, [loop, result](quint16 converted) {
            *result = converted;
            if (loop)
                loop->quit();
        });
    m_exportConversion = conversion;
    // The screen going ends the wait as well; its destructor has cancelled the conversion.
    connect(this, &QObject::destroyed, &wait, &QEventLoop::quit);
    // The bar moves with the conversion inside the record's share of the batch.
    QTimer progress;
    progress.setInterval(100);
    connect(&progress, &QTimer::timeout, this, [this, conversion] {
        if (!m_exportingDialog || m_exportTotal <= 0)
            return;
        // Splits each record into up to 1000 steps while keeping the maximum within a ushort. For
        // 3 records the scale is 1000, so one done and the next at 500 permille shows 1500 of
        // 3000. For 100 records it is 655, with a maximum of 65500.
        const int scale = std::max(1, std::min(1000, 65535 / m_exportTotal));
        m_exportingDialog->onExportProgress(m_recordID, ushort(scale * m_exportTotal),
                                            ushort(scale * m_exportDone + conversion->permille() * scale / 1000));
    });
    progress.start();
    const QPointer<MaterialDetailControl> self(this);
    // A cancel stops the conversion, whose end then ends the wait: no part of it is left.
    wait.exec();
    if (!self)
        return 0;
    // Released so that a later cancel does not address a conversion that has already ended.
    m_exportConversion.reset();
    return *result;
}

// Ends whichever wait is under way: the download loop polls the flag, a conversion is cancelled
// directly, and a transcript wait ends through the signal. The files are left to onExportComplete.
void MaterialDetailControl::onExportCancel(QString id)
{
    LOG_LINE(QStringLiteral("export cancel: ") + id);
    // Set before anything is woken up, so that the code resuming after a wait already sees the
    // cancel.
    m_exportCancelled = true;
    if (m_exportConversion)
        m_exportConversion->cancel();
    if (!m_exportWaitingFor.isEmpty())
        emit sg_updateWebContentFinished(m_exportWaitingFor);
}

// After a cancel it removes written files and shows no result; otherwise it hides the progress
// dialog and reports success, failure or both.
void MaterialDetailControl::onExportComplete(QString id, QList<ExportEntity> entities)
{
    Q_UNUSED(id)
    if (m_exportCancelled) {
        // Only files this batch wrote go; whatever was there before stays.
        for (const ExportEntity &entity : qAsConst(entities)) {
            if (entity.errorCode != 0)
                continue;
            for (const QString &path : {entity.txtPath, entity.mp3Path}) {
                if (!path.isEmpty() && m_exportWritten.contains(path) && !QFile::remove(path))
                    LOG_LINE(QStringLiteral("export cancel: not removed ") + path);
            }
        }
        // rmdir removes only an empty folder, so one that still holds a file stays.
        if (!m_exportBatchFolder.isEmpty())
            QDir().rmdir(m_exportBatchFolder);
        m_exportWritten.clear();
        return;
    }
    m_exportWritten.clear();
    if (m_exportingDialog && m_exportingDialog->isVisible())
        m_exportingDialog->hide();
    // Both point into the entities parameter and are valid only within this call. The last record
    // of each kind wins, so a batch with several failures reports the reason of the last one.
    const ExportEntity *success = nullptr;
    const ExportEntity *failure = nullptr;
    for (const ExportEntity &entity : qAsConst(entities)) {
        if (entity.errorCode == 0)
            success = &entity;
        else
            failure = &entity;
    }
    // Neither pointer is set when the list is empty, and then no dialog appears.
    if (!success) {
        if (!failure)
            return;
        auto *failed = new ExportFailPopupDialog(this);
        failed->setFailReason(exportFailReason(failure->errorCode), exportFailKind(failure->errorCode));
        failed->showPop();
        return;
    }
    // Reveals the audio file when there is one, otherwise the text; for a batch it is the file of
    // the last successful record.
    const QString shown = success->mp3Path.isEmpty() ? success->txtPath : success->mp3Path;
    auto *done = new ExportSuccessPopupDialog(this);
    // The path is captured by value because the button may be clicked long after this method has
    // returned.
    connect(done, &ExportSuccessPopupDialog::sg_showInDir, done, [shown] {
        if (!shown.isEmpty())
            FileRevealer::reveal(shown);
    });
    done->showPop();
    // A partly failed batch still tells why the rest failed.
    if (failure)
        Toast::instance()->show(2, exportFailReason(failure->errorCode));
}
