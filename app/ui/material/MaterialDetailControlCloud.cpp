// The detail screen's cloud side: the refresh of a record from the cloud, marks, title,
// speakers, groups, the more menu, offline transcription and translation.
#include "ui/material/MaterialDetailControl.h"

#include "cloud/entity/detail/CloudDetailEntity.h"
#include "cloud/entity/sync/CloudRecordSyncBean.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "config/ConfigModel.h"
#include "core/config/ConfigNamespace.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "core/settings/VorxSetting.h"
#include "recording/TranslateManager.h"
#include "store/db/Dbmanager.h"
#include "sync/offline/AsrOfflineService.h"
#include "sync/offline/CloudDetailRows.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/RecordSettingDetailDialog.h"
#include "ui/Toast.h"
#include "ui/TranslationSettingDialog.h"
#include "ui/material/DetailMoreMenu.h"
#include "ui/material/MaterialDisplayControl.h"
#include "ui/material/RecordCategorySelectDialog.h"
#include "ui/material/RecordMyNameEditDialog.h"
#include "ui/material/RecordOtherNameEditDialog.h"
#include "ui/material/RecordRoleCountSelectDialog.h"
#include "ui/material/TitleLineEdit.h"
#include "usage/OpcodeManager.h"

#include <QBoxLayout>
#include <QEventLoop>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>

#include <memory>

namespace {

// Keeps the stored record, the cloud copy and the shown page in step for one detail screen.
// Handlers load a fresh row from the database, act on it or post to the cloud, and signal the
// outcome to the screen and the record list. A title or mark edit on a record with a REMOTEID is
// stored after the cloud accepts it, and one without is stored at once. Replies can outlive the
// screen, so they hold a QPointer to it and write through the free helpers when it is gone.
// m_recordID may change while a request or dialog is open, so late results compare it with the id
// they were started for.
const QString kCloudSideConnection = QStringLiteral("main");
const QString kCloudSideDetailPath = QStringLiteral("clientbizservice/transfer/detail");
const QString kCloudSideMarkPath = QStringLiteral("clientbizservice/transfer/mark/sentence/update");
const QString kCloudSideTitlePath = QStringLiteral("clientbizservice/transfer/title/update");
const QString kCloudSideListTime = QStringLiteral("cloud_record_list_update_time");
constexpr int kCloudSideTimeoutMs = 10000;
// How far the "more" menu reaches past the right edge of its button.
constexpr int kCloudSideMenuOverhang = 4;

// Reads the database at each call, so callers see what was last stored instead of a cached row.
// Callers take a row with an empty ID to mean that the record does not exist.
RecordEntity cloudSideRow(const QString &id)
{
    return Dbmanager::instance()->recordDAO(kCloudSideConnection, false).load(id);
}

// The audio of a record that has a cloud copy but no local file.
bool cloudSideAudioOnlyInCloud(const RecordEntity &row)
{
    // Both conditions count: a record with neither a path nor a REMOTEID is not held back here,
    // and a record with a local file passes whether or not it was uploaded.
    return row.FILEPATH.isEmpty() && !row.REMOTEID.isEmpty();
}

// Sends one JSON request to the business host; the error callback also serves a request
// that could not be started.
void cloudSidePost(const QString &path, const QJsonObject &body, std::function<void(QByteArray)> reply,
                   std::function<void(QString)> error)
{
    HttpRequest request = HttpService::instance()->post(path, QString(), false);
    // The reply callback is moved into the request but the error callback is copied, because it is
    // needed again below if exec() returns false.
    request.body(body)
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .timeout(kCloudSideTimeoutMs)
        .onResponse(std::move(reply))
        .onError(error);
    // Here the error callback runs before this function returns. Callers must therefore have
    // everything their error path uses ready before they post.
    if (!request.exec())
        error(QStringLiteral("request not started"));
}

// Writes the marks' texts by sentence row, the record's times and the list time, in this order.
void cloudSideStoreMarks(const QString &id, const QString &updatetime, const QMap<QString, QString> &marklistmap)
{
    const SentenceDAO sentences = Dbmanager::instance()->sentenceDAO(kCloudSideConnection, false);
    // A sentence row is keyed by record and sentence together: sentence 7 of record r1 is updated
    // as r1_7. The map holds the bare sentence id.
    for (auto it = marklistmap.cbegin(); it != marklistmap.cend(); ++it)
        sentences.update(id + QLatin1Char('_') + it.key(), {{QStringLiteral("MARKLIST"), it.value()}});
    Dbmanager::instance()->recordDAO(kCloudSideConnection, false)
        .update(id, {{QStringLiteral("UPDATETIME"), updatetime}, {QStringLiteral("UPDATETIMELOCAL"), updatetime}});
    VorxSetting::instance()->setCommonValue(kCloudSideListTime, updatetime);
}

// Needs no screen object, so a title reply that arrives after the screen closed can still be
// saved. updateDbTitle takes the same path while the screen exists.
void cloudSideStoreTitle(const QString &id, const QString &title, const QString &remoteId, const QString &updatetime)
{
    RowMap columns{{QStringLiteral("UPDATETIME"), updatetime},
                   {QStringLiteral("UPDATETIMELOCAL"), updatetime},
                   {QStringLiteral("TITLE"), title}};
    // A reply without an id must not cut the record off from its cloud copy.
    if (!remoteId.isEmpty())
        columns.insert(QStringLiteral("REMOTEID"), remoteId);
    // Runs after the optional REMOTEID was added, so title, times and id go to the row in a single
    // update. With an empty remoteId the stored one is left as it is.
    Dbmanager::instance()->recordDAO(kCloudSideConnection, false).update(id, columns);
    VorxSetting::instance()->setCommonValue(kCloudSideListTime, updatetime);
}

} // namespace

// Must run once, after the title edit, the transcript view, the content pages and the multi-select
// row have been built. A second call would add another more button and connect most handlers
// twice, since just the translation status connection is guarded by Qt::UniqueConnection. It also
// sets m_config, which the transcription methods use without a null check.
void MaterialDetailControl::initCloudSide()
{
    m_config = ConfigModel::instance();
    connect(TranslateManager::instance(), &TranslateManager::sg_translateStatus, this,
            &MaterialDetailControl::onTranslateStatus, Qt::UniqueConnection);
    m_categoryDialog = new RecordCategorySelectDialog(this);
    connect(m_categoryDialog, &RecordCategorySelectDialog::sg_categoryChange, this,
            &MaterialDetailControl::sg_categoryChange);

    // The record actions: the more button at the end of the row.
    m_more = newRecordAction(QStringLiteral("btn_more"), tr("More"),
                             QStringLiteral(":/img/Resources/image/ic_material_more_white_nor.png"),
                             QStringLiteral(":/img/Resources/image/ic_material_more_white_nor.png"));
    recordActionRow()->addWidget(m_more);
    connect(m_more, &HClickLabel::clicked, this, &MaterialDetailControl::on_btn_more_clicked);

    for (QPushButton *button : m_multiActions->findChildren<QPushButton *>()) {
        // The button is recognised by its translated tooltip. The code that builds the row has to
        // set the same "Move group" text before this runs, otherwise the button stays unconnected.
        if (button->toolTip() == tr("Move group")) {
            button->setObjectName(QStringLiteral("btn_multi_category"));
            connect(button, &QPushButton::clicked, this, &MaterialDetailControl::on_btn_multi_category_clicked);
        }
    }
    if (auto *transcribe = qobject_cast<ClickWidget *>(m_transcribe))
        connect(transcribe, &ClickWidget::clicked, this, &MaterialDetailControl::asrRecordPopup);
    connect(m_title, &TitleLineEdit::sg_editedFinished, this, &MaterialDetailControl::on_line_title_editedFinished);
    // The signal carries id then title, while onUpdateTitle takes title then id. Both are QString,
    // so the compiler would not notice a direct connection that swaps them; the lambda puts them
    // in order.
    connect(this, &MaterialDetailControl::sg_updateTitle, m_title,
            [this](QString id, QString info) { m_title->onUpdateTitle(info, id); });
    connect(this, &MaterialDetailControl::sg_updateWebContent, this, &MaterialDetailControl::onUpdateWebContent);
    connect(m_transcriptView, &MaterialDisplayControl::sg_mark, this, &MaterialDetailControl::onMark);
    connect(m_transcriptView, &MaterialDisplayControl::sg_cancelMark, this, &MaterialDetailControl::onCancelMark);
    connect(m_transcriptView, &MaterialDisplayControl::sg_editSpeakName, this, &MaterialDetailControl::onEditSpeakName);
    // Signal to signal: the result of updateCloudMark reaches the transcript view, which raised
    // the mark request in the first place.
    connect(this, &MaterialDetailControl::sg_updateMarkComplete, m_transcriptView,
            &MaterialDisplayControl::sg_updateMarkComplete);
    connect(AsrOfflineService::instance(), &AsrOfflineService::sg_asrComplete, this,
            &MaterialDetailControl::onAsrRecordComplete);
    connect(AsrOfflineService::instance(), &AsrOfflineService::sg_updateComplete, this,
            &MaterialDetailControl::onUpdateComplete);
}

void MaterialDetailControl::showTranscribing()
{
    // Page 3 is the transcribing page. updateWebContent tests for the same index to decide whether
    // a failed refresh must put the stored content back, so the two numbers have to change
    // together.
    m_content->setCurrentIndex(3);
    if (m_edit)
        m_edit->hide();
    m_transcriptPresent = false;
}

// Works in two modes. With updateUI true it returns once the request is posted, and the result
// arrives later through sg_updateWebContent and onUpdateWebContent. With updateUI false it blocks
// in a nested event loop until sg_updateWebContentFinished names this id; that signal is also sent
// after a failure, so the caller learns that the refresh ended, not that it succeeded.
void MaterialDetailControl::updateWebContent(QString id, QString remoteId, bool updateUI)
{
    LOG_LINE(QStringLiteral("refresh of %1 from the cloud").arg(id));
    QEventLoop wait;
    // Covers an end that comes before the loop starts. If the request cannot be started, the error
    // callback runs inside cloudSidePost, and a quit() sent before exec() has no effect, so
    // without this flag the caller would wait for a signal already sent.
    const auto finished = std::make_shared<bool>(false);
    if (!updateUI) {
        // Only this record's end releases this caller; another refresh may end inside the loop.
        connect(this, &MaterialDetailControl::sg_updateWebContentFinished, &wait, [&wait, finished, id](QString done) {
            if (done != id)
                return;
            *finished = true;
            wait.quit();
        });
    }
    const QPointer<MaterialDetailControl> self(this);
    // A caller still waits in its loop when the screen went away meanwhile.
    const QPointer<QEventLoop> loop(&wait);
    // A refusal, a store failure or no answer: the stored rows stay; the shown record leaves
    // a transcribing page the refresh put up.
    const auto failed = [self, loop, id, updateUI] {
        // With the screen gone there is no object left to emit from, so a blocked caller is
        // released by quitting its loop directly. The loop pointer is null when the call did not
        // wait, because the loop ended with the function.
        if (!self) {
            if (loop)
                loop->quit();
            return;
        }
        if (updateUI) {
            if (id == self->m_recordID && self->m_content->currentIndex() == 3) {
                // The row is read again at the time of failure, so the page falls back to what is
                // stored now and not to the state when the request was sent.
                const RecordEntity row = cloudSideRow(id);
                self->updateContent(row.ONLYRECORD, row, false);
            }
            return;
        }
        emit self->sg_updateWebContentFinished(id);
    };
    cloudSidePost(
        kCloudSideDetailPath, QJsonObject{{QStringLiteral("record_id"), remoteId}},
        [self, loop, id, remoteId, updateUI, failed](QByteArray data) {
            CloudDetailEntity detail;
            ResponseResult result;
            // The result points at the local entity, which parsing fills in. The entity must
            // therefore stay alive until the rows have been built from it below.
            result.bean = &detail;
            if (!parseResponse(data, result)) {
                LOG_LINE(QStringLiteral("refresh of %1 refused: %2 %3").arg(id, result.error_code, result.desc));
                failed();
                return;
            }
            if (!CloudDetailRows::of(detail, id, remoteId).store(kCloudSideConnection, id, remoteId)) {
                LOG_LINE(QStringLiteral("refresh of %1 not stored").arg(id));
                failed();
                return;
            }
            // Tested after the store on purpose: a refresh that arrives once the screen has closed
            // still updates the database, and just the signals are dropped.
            if (!self) {
                if (loop)
                    loop->quit();
                return;
            }
            if (updateUI)
                emit self->sg_updateWebContent(id);
            else
                emit self->sg_updateWebContentFinished(id);
        },
        [id, failed](QString error) {
            LOG_LINE(QStringLiteral("refresh of %1 failed: %2").arg(id, error));
            failed();
        });
    // The screen going ends the wait too: nothing answers a caller whose screen is gone.
    connect(this, &QObject::destroyed, &wait, &QEventLoop::quit);
    // The nested loop keeps handling events, so the screen may be destroyed or show another record
    // before exec() returns. Nothing after this point may touch a member.
    if (!updateUI && !*finished)
        wait.exec();
}

void MaterialDetailControl::onUpdateWebContent(QString id)
{
    const RecordEntity row = cloudSideRow(id);
    // Sent for whichever record was refreshed, since the list may show it even when this screen
    // has moved on. The lines after the id check concern the shown record alone.
    emit sg_recordRefresh(row);
    if (id != m_recordID)
        return;
    updateSelf(row);
    // During edit mode the new content waits for its end (updateContent).
    updateContent(row.ONLYRECORD, row, false);
}

void MaterialDetailControl::onMark(QMap<QString, QList<ValueRange> > map)
{
    updateCloudMark(map, true);
}

void MaterialDetailControl::onCancelMark(QMap<QString, QList<ValueRange> > map)
{
    updateCloudMark(map, false);
}

// Turns the marks into two forms at once: texts for the sentence rows and a JSON list for the
// cloud. Without a REMOTEID the texts are stored straight away; otherwise they are stored when the
// cloud accepts the list, and a refusal or failure leaves the rows unchanged.
// sg_updateMarkComplete reports the result with the original map, provided the record is still
// shown.
void MaterialDetailControl::updateCloudMark(QMap<QString, QList<ValueRange> > map, bool ismark)
{
    const QString id = m_recordID;
    const RecordEntity row = cloudSideRow(id);
    QMap<QString, QString> texts;
    QJsonArray markList;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QList<MarkIndex> marks;
        QJsonArray indexList;
        // The same numbers go into both forms. A range from 3 to 8 becomes MarkIndex(3, 8) for the
        // row and begin_index 3, end_index 8 in the request.
        for (const ValueRange &range : it.value()) {
            marks.append(MarkIndex(int(range.start()), int(range.end())));
            indexList.append(QJsonObject{{QStringLiteral("begin_index"), range.start()},
                                         {QStringLiteral("end_index"), range.end()}});
        }
        // Inserted even when no range is left, so that removing the last mark overwrites the old
        // text in the row. The request leaves such a sentence out.
        texts.insert(it.key(), SentenceEntity::markListText(marks));
        if (!marks.isEmpty())
            markList.append(QJsonObject{{QStringLiteral("sentence_id"), it.key()}, {QStringLiteral("index_list"), indexList}});
    }
    if (row.REMOTEID.isEmpty()) {
        // No cloud reply gives a new time here, so the record's present UPDATETIME is passed on.
        updateDBMark(id, row.UPDATETIME, texts, ismark, map);
        return;
    }
    const QPointer<MaterialDetailControl> self(this);
    // A failure is reported just to a screen that still shows this record. The success path below
    // differs: it stores the marks even when the screen is closed or shows something else.
    const auto failed = [self, id, ismark, map] {
        if (!self || id != self->m_recordID)
            return;
        Toast::instance()->show(0, tr("Failed to mark. Try again"));
        emit self->sg_updateMarkComplete(id, ismark, false, map);
    };
    cloudSidePost(
        kCloudSideMarkPath,
        QJsonObject{{QStringLiteral("record_id"), row.REMOTEID},
                    {QStringLiteral("mark_list"), markList},
                    {QStringLiteral("update_time"), row.UPDATETIME}},
        [self, id, texts, ismark, map, failed](QByteArray data) {
            CloudRecordSyncBean bean;
            ResponseResult result;
            result.bean = &bean;
            if (!parseResponse(data, result)) {
                LOG_LINE(QStringLiteral("marks of %1 refused: %2 %3").arg(id, result.error_code, result.desc));
                failed();
                return;
            }
            const QString updateTime = QString::number(bean.update_time);
            if (self)
                self->updateDBMark(id, updateTime, texts, ismark, map);
            else
                cloudSideStoreMarks(id, updateTime, texts);
        },
        [id, failed](QString error) {
            LOG_LINE(QStringLiteral("marks of %1 failed: %2").arg(id, error));
            failed();
        });
}

void MaterialDetailControl::updateDBMark(QString id, QString updatetime, QMap<QString, QString> marklistmap,
                                         bool ismark, QMap<QString, QList<ValueRange> > map)
{
    // Stored before the signal, so a receiver that reads the database in response finds the new
    // marks.
    cloudSideStoreMarks(id, updatetime, marklistmap);
    if (id == m_recordID)
        emit sg_updateMarkComplete(id, ismark, true, map);
}

// A record without a cloud copy is renamed locally at once. Otherwise the cloud decides first, and
// the two ways to fail differ: a refusal fetches the record again from the cloud, while a request
// that got no answer puts the stored title back into the edit.
void MaterialDetailControl::on_line_title_editedFinished(QString info, QString id)
{
    if (id != m_recordID)
        return;
    const RecordEntity row = cloudSideRow(id);
    if (row.ID.isEmpty())
        return;
    if (row.REMOTEID.isEmpty()) {
        updateDbTitle(id, info, row.REMOTEID, row.UPDATETIME);
        // The row was loaded before the rename, so the copy sent to the list needs the new title
        // set by hand.
        RecordEntity renamed = row;
        renamed.TITLE = info;
        emit sg_recordRefresh(renamed);
        emit sg_updateTitle(id, info);
        return;
    }
    const QPointer<MaterialDetailControl> self(this);
    const QString remoteId = row.REMOTEID;
    cloudSidePost(
        kCloudSideTitlePath,
        QJsonObject{{QStringLiteral("record_id"), remoteId},
                    {QStringLiteral("title"), info},
                    {QStringLiteral("update_time"), row.UPDATETIME},
                    {QStringLiteral("category_id"), row.CATEGORYID}},
        [self, id, info, remoteId](QByteArray data) {
            CloudRecordSyncBean bean;
            ResponseResult result;
            result.bean = &bean;
            const bool ok = parseResponse(data, result);
            if (!self) {
                // The title was accepted by the cloud, so it is saved although no screen is left
                // to show it. A refusal at this point needs no action, as nothing was changed
                // locally.
                if (ok)
                    cloudSideStoreTitle(id, info, bean.record_id, QString::number(bean.update_time));
                return;
            }
            if (!ok) {
                LOG_LINE(QStringLiteral("title of %1 refused: %2 %3").arg(id, result.error_code, result.desc));
                self->updateWebContent(id, remoteId, true);
                Toast::instance()->show(0, tr("Modification failed. Try again"));
                return;
            }
            // Must come before the signals: onUpdateWebContent loads the row from the database and
            // would otherwise show the old title.
            self->updateDbTitle(id, info, bean.record_id, QString::number(bean.update_time));
            emit self->sg_updateWebContent(id);
            emit self->sg_updateTitle(id, info);
        },
        [self, id](QString error) {
            LOG_LINE(QStringLiteral("title of %1 failed: %2").arg(id, error));
            if (!self)
                return;
            // The typed title was not saved: the edit shows the stored one again.
            emit self->sg_updateTitle(id, cloudSideRow(id).TITLE);
            Toast::instance()->show(0, tr("Modification failed. Try again"));
        });
}

void MaterialDetailControl::updateDbTitle(QString id, QString title, QString remoteId, QString updatetime)
{
    cloudSideStoreTitle(id, title, remoteId, updatetime);
}

void MaterialDetailControl::onEditSpeakName(SentenceEntity first)
{
    if (first.SENTENCEID.isEmpty())
        return;
    const RecordEntity row = cloudSideRow(first.RECORDID);
    BasePopupDialog *dialog = nullptr;
    // The choice of dialog depends on record type and source. Type 0 with source "mic" edits the
    // user's own name, type 0 with "speaker" edits the other side's, and a record of another type
    // opens the other-name dialog whatever its source. Type 0 with a different source opens
    // nothing.
    const bool call = row.RECORDTYPE == 0;
    if (!call || first.SOURCE == QLatin1String("speaker")) {
        auto *other = new RecordOtherNameEditDialog(this);
        other->setSpeakerInfo(row.ID, row.REMOTEID, row.UPDATETIME, first.ROLEID, first.ROLENAME, first.SENTENCEID);
        connect(other, &RecordOtherNameEditDialog::sg_editSucc, this,
                [this, row] { updateContent(row.ONLYRECORD, row, false); });
        dialog = other;
    } else if (first.SOURCE == QLatin1String("mic")) {
        auto *own = new RecordMyNameEditDialog(this);
        own->setName(first.ROLENAME);
        connect(own, &RecordMyNameEditDialog::sg_editSucc, this,
                [this, row] { updateContent(row.ONLYRECORD, row, false); });
        dialog = own;
    } else {
        return;
    }
    dialog->showPop();
}

void MaterialDetailControl::onRole()
{
    const QString id = m_recordID;
    const RecordEntity row = cloudSideRow(id);
    if (row.ID.isEmpty())
        return;
    if (cloudSideAudioOnlyInCloud(row)) {
        Toast::instance()->show(2, tr("Download the audio file first."));
        return;
    }
    auto *dialog = new RecordRoleCountSelectDialog(this);
    // The id is fixed when the dialog opens, but the row is loaded again when a count is chosen,
    // because the record or its file may have changed in between. The task goes to the original
    // record even if another one is shown by then.
    connect(dialog, &RecordRoleCountSelectDialog::sg_roleCount, this, [this, id](int count) {
        const RecordEntity now = cloudSideRow(id);
        if (now.ID.isEmpty() || cloudSideAudioOnlyInCloud(now)) {
            Toast::instance()->show(2, tr("Download the audio file first."));
            return;
        }
        OpcodeManager::instance()->addEvent(
            UsageEvent::K0061,
            {{QStringLiteral("quorum"), count == 0 ? QStringLiteral("auto") : QString::number(count)}});
        AsrOfflineService::instance()->addTask(AsrTaskEntity(id, now.LANGUAGE, qint16(count)));
        if (id == m_recordID)
            showTranscribing();
    });
    dialog->showPop();
}

void MaterialDetailControl::onChangeCategory()
{
    // The dialog is created once and shared with the multi-select button, so the ids have to be
    // set before each showing or it would act on the previous selection.
    m_categoryDialog->setRecordIds({m_recordID});
    m_categoryDialog->showPop();
}

void MaterialDetailControl::on_btn_multi_category_clicked()
{
    m_categoryDialog->setRecordIds(m_recordIds);
    m_categoryDialog->showPop();
}

void MaterialDetailControl::on_btn_more_clicked()
{
    auto *menu = new DetailMoreMenu(this);
    connect(menu, &DetailMoreMenu::sg_role, this, &MaterialDetailControl::onRole);
    connect(menu, &DetailMoreMenu::sg_trans2F, this, &MaterialDetailControl::onTrans2Other);
    connect(menu, &DetailMoreMenu::sg_changeCategory, this, &MaterialDetailControl::onChangeCategory);
    connect(menu, &DetailMoreMenu::sg_materialWidthChange, this, &MaterialDetailControl::on_materialWidthChange);
    connect(menu, &DetailMoreMenu::sg_delete, this, &MaterialDetailControl::on_btn_delete_Clicked);
    connect(menu, &DetailMoreMenu::aboutToHide, menu, &QWidget::close);
    menu->setRecordId(m_recordID);
    // Lines up the right edges, plus the overhang. With a button 28 wide and a menu 180 wide, x is
    // the button's left + 28 + 4 - 180, so the menu ends 4 pixels past the button. The top sits 8
    // pixels below the button.
    menu->move(m_more->mapToGlobal(QPoint(0, 0))
               + QPoint(m_more->width() + kCloudSideMenuOverhang - menu->width(), m_more->height() + 8));
    menu->exec();
    delete menu;
}

void MaterialDetailControl::on_materialWidthChange(int type)
{
    emit sg_panelChange(type);
}

// Leads to a transcription in steps: the audio must be local, then the package must be known, then
// openTranscription checks the quota and asks for a language, and asrRecord queues the task. A
// missing package makes the path wait in awaitTransferPackage and resume from there.
void MaterialDetailControl::asrRecordPopup()
{
    const RecordEntity row = cloudSideRow(m_recordID);
    if (row.ID.isEmpty())
        return;
    if (cloudSideAudioOnlyInCloud(row)) {
        Toast::instance()->show(2, tr("Download the audio file first"));
        return;
    }
    if (!m_config->hasTransferPackage()) {
        awaitTransferPackage(row.ID);
        return;
    }
    openTranscription(true);
}

void MaterialDetailControl::awaitTransferPackage(const QString &id)
{
    // Right after a sign-in the package may still be on its way, and an empty one reads as
    // used up: it is asked for and judged once here.
    if (m_packageWait)
        return;
    LOG_LINE(QStringLiteral("transcription of %1 waits for the package").arg(id));
    auto *wait = new QObject(this);
    // Doubles as the guard above: while it is set, further clicks on transcribe start no second
    // wait. The object is a child of the screen and the key of the registration, so when the
    // screen goes its destroyed signal removes the callback.
    m_packageWait = wait;
    ConfigModel *config = m_config;
    connect(wait, &QObject::destroyed, config, [config, wait] { config->unRegisterPropertyID(wait, -1); });
    config->registerPropertyID(ConfigNamespace::GROUP, wait,
                               QVariant::fromValue(ConfigModel::NotifyCallback([this, config, wait, id] {
                                   // Unregistered first so that one notification is judged once.
                                   // Clearing m_packageWait lets a later click start a new wait.
                                   config->unRegisterPropertyID(wait, -1);
                                   m_packageWait = nullptr;
                                   wait->deleteLater();
                                   // Only for the record still shown; unknown after a failed
                                   // request, when the cloud has the last word.
                                   if (id == m_recordID)
                                       openTranscription(config->hasTransferPackage());
                               })));
    // Requested after the callback is registered, so that an answer arriving quickly is not
    // missed.
    UserManager::instance()->transferPackages();
}

void MaterialDetailControl::openTranscription(bool packageKnown)
{
    // The quota is consulted just when the package is known. With packageKnown false the language
    // dialog opens regardless of what the empty package says.
    if (packageKnown && m_config->transferPackage().transInsufficient()) {
        auto *quota = new BasePopDialog(this);
        quota->setObjectName(QStringLiteral("quotaDialog"));
        quota->setTexts(tr("Insufficient transcription time"), tr("You can upgrade to get more transcription time."),
                        QString(), tr("Not Now"));
        quota->setOkVisible(false);
        quota->setPopSize(416, 190);
        quota->oneUse = true;
        quota->showPop();
        return;
    }
    auto *dialog = new RecordSettingDetailDialog(this);
    connect(dialog, &RecordSettingDetailDialog::sg_selectLanguage, this, &MaterialDetailControl::asrRecord);
    dialog->showPop();
}

void MaterialDetailControl::asrRecord(QString languagekey)
{
    // Passes -1 where onRole passes the chosen number of speakers, 0 included, so the two kinds of
    // task stay distinct.
    AsrOfflineService::instance()->addTask(AsrTaskEntity(m_recordID, languagekey, -1));
    showTranscribing();
}

// Handles the end of both task kinds. A speaker task passes 0 to updateContent whether it
// succeeded or not, while a failed transcription passes the row's own ONLYRECORD, so the page
// follows what the record really holds. The list is refreshed on success alone.
void MaterialDetailControl::onAsrRecordComplete(QString id, bool issuccess, bool role)
{
    const RecordEntity row = cloudSideRow(id);
    if (role) {
        updateContent(0, row, false);
        if (issuccess) {
            emit sg_recordRefresh(row);
            Toast::instance()->show(1, tr("Speakers distinguished"));
        } else {
            Toast::instance()->show(2, tr("Failed to distinguish speakers. Try again"));
        }
        return;
    }
    if (issuccess) {
        updateContent(0, row, false);
        emit sg_recordRefresh(row);
        return;
    }
    updateContent(row.ONLYRECORD, row, false);
    Toast::instance()->show(2, row.REMOTEID.isEmpty() ? tr("Uploading, please try again later.")
                                                      : tr("Transcription failed. Try again"));
}

void MaterialDetailControl::onUpdateComplete(QString id, bool issuccess)
{
    if (!issuccess) {
        Toast::instance()->show(2, tr("Update failed. Try again"));
        return;
    }
    // Edit mode belongs to the record shown.
    if (id == m_recordID)
        exitEdit();
    const RecordEntity row = cloudSideRow(id);
    updateContent(0, row, false);
    emit sg_recordRefresh(row);
}

void MaterialDetailControl::onTrans2Other()
{
    const RecordEntity row = cloudSideRow(m_recordID);
    auto *dialog = new TranslationSettingDialog(true, row.LANGUAGE, this);
    // The record is looked up when the language is chosen, not when the dialog opened. Without a
    // REMOTEID nothing starts and no message appears. A false result from start() is shown as
    // another translation being under way.
    connect(dialog, &TranslationSettingDialog::sg_temporayLanguage, this, [this](LanguageListEntiy language) {
        const RecordEntity shown = cloudSideRow(m_recordID);
        if (shown.REMOTEID.isEmpty())
            return;
        if (TranslateManager::instance()->start(shown.ID, shown.REMOTEID, language.key))
            Toast::instance()->show(1, tr("This will take some time, please wait."));
        else
            Toast::instance()->show(0, tr("One record is translating. Try again later"));
    });
    dialog->showPop();
}

void MaterialDetailControl::onTranslateStatus(QString recordid, QString remoteid, int status)
{
    // Success fetches the record again without blocking, and onUpdateWebContent then decides
    // whether this screen shows it. A status that is neither success nor failure is ignored.
    if (status == ConfigNamespace::SUCCESS)
        updateWebContent(recordid, remoteid, true);
    else if (status == ConfigNamespace::FAIL)
        Toast::instance()->show(2, tr("Issues occurred, try again later."));
}
