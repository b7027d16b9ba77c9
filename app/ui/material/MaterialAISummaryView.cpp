/*
 * Leads one record through four stacked pages: guide, generating, result and message. loadData
 * picks the page from the record's state; a start or retry button leads to startExtraction, which
 * queues the record on the summary service. The service's signals come back by remote id: onInfo
 * shows the text while it grows, and onTaskComplete either reports a failure or has
 * updateWebContent fetch the final summary, store it and show it. m_recordRemoteId names the shown
 * record, and signals and replies are compared with it before they touch the screen.
 */
#include "ui/material/MaterialAISummaryView.h"

#include "ai/service/SummaryService.h"
#include "cloud/entity/detail/CloudDetailEntity.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "store/db/Dbmanager.h"
#include "ui/material/MaterialAIErrView.h"
#include "ui/material/MaterialAIGuideView.h"
#include "ui/material/MaterialAIIngView.h"
#include "ui/material/MaterialAISummaryResultView.h"
#include "usage/OpcodeManager.h"

#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kSummaryViewConnection = QStringLiteral("main");
const QString kSummaryViewNoContent = QStringLiteral("010602");

// Asked for anew at each use, so the network callbacks need to hold neither a DAO nor the panel.
RecordDAO summaryViewRecords()
{
    return Dbmanager::instance()->recordDAO(kSummaryViewConnection, false);
}

// The refresh did not bring the detail: the record's detail counts as not fetched.
void summaryViewMarkNotFetched(const QString &id)
{
    summaryViewRecords().update(id, {{QStringLiteral("UPDATETIMELOCAL"), QStringLiteral("0")}});
}

} // namespace

const QString MaterialAISummaryView::DetailPath = QStringLiteral("clientbizservice/transfer/detail");

MaterialAISummaryView::MaterialAISummaryView(QWidget *parent)
    : QWidget(parent), m_failureTip(tr("Failed to extract a summary")), m_successTip(tr("Summary extracted"))
{
    setObjectName(QStringLiteral("MaterialAISummaryView"));
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("root-ai"));
    root->setStyleSheet(QStringLiteral("QWidget#root-ai{background: #F9F9F9;}"));
    outer->addWidget(root);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stack = new QStackedLayout;
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    column->addLayout(m_stack);

    m_guide = new MaterialAIGuideView(root);
    m_guide->setType(true);
    m_generating = new MaterialAIIngView(root);
    m_result = new MaterialAISummaryResultView(root);
    m_message = new MaterialAIErrView(root);
    m_message->setType(true);
    // The order of adding gives the indexes and must match the Page enum: guide 0, generating 1,
    // result 2, message 3.
    m_stack->addWidget(m_guide);
    m_stack->addWidget(m_generating);
    m_stack->addWidget(m_result);
    m_stack->addWidget(m_message);
    m_stack->setCurrentIndex(GuidePage);

    connect(m_guide, &MaterialAIGuideView::sg_confirm, this, [this] { startExtraction(UsageEvent::K0035); });
    // A retry after a failure passes an empty event, so it records no usage, unlike the two other
    // starts.
    connect(m_message, &MaterialAIErrView::sg_retry, this, [this] { startExtraction(QString()); });
    connect(m_result, &MaterialAISummaryResultView::sg_retryAI, this, [this] { startExtraction(UsageEvent::K0036); });
    SummaryService *service = SummaryService::instance();
    connect(service, &SummaryService::sg_info, this, &MaterialAISummaryView::onInfo);
    connect(service, &SummaryService::sg_taskComplete, this, &MaterialAISummaryView::onTaskComplete);
}

// The checks run in order and the first that applies picks the page: an audio-only record that is
// also not uploaded is told to transcribe. The remote id is taken before the checks, so later
// signals are matched against this record even when a message is shown.
void MaterialAISummaryView::loadData(QString recordId, RecordEntity record)
{
    const QString previous = m_recordRemoteId;
    m_recordRemoteId = record.REMOTEID;
    m_result->setRecordRemoteId(m_recordRemoteId);
    // Streamed text comes without a title: the copy heading names this record from now on.
    m_result->setTitle(record.TITLE);
    LOG_LINE(QStringLiteral("recordId=%1 remoteId=%2 previous=%3").arg(recordId, m_recordRemoteId, previous));

    if (!UserManager::instance()->isCloudSpaceEnabled()) {
        LOG_LINE(QStringLiteral("cloud space not enabled"));
        showMessage(tr("Enable cloud space first"), false);
        return;
    }
    if (record.ONLYRECORD != 0) {
        LOG_LINE(QStringLiteral("audio only: ONLYRECORD=%1").arg(record.ONLYRECORD));
        showMessage(tr("Transcribe the audio first"), false);
        return;
    }
    if (record.REMOTEID.isEmpty()) {
        LOG_LINE(QStringLiteral("not uploaded yet"));
        showMessage(tr("Records being uploaded... Try again later"), false);
        return;
    }
    if (record.SUMMARY.isEmpty()) {
        LOG_LINE(QStringLiteral("no summary yet"));
        m_stack->setCurrentIndex(GuidePage);
        return;
    }
    m_stack->setCurrentIndex(ResultPage);
    if (SummaryService::instance()->hasTask(m_recordRemoteId)) {
        // The streamed text refills the page.
        LOG_LINE(QStringLiteral("being extracted: remoteId=%1").arg(m_recordRemoteId));
        m_result->clearContent();
        return;
    }
    LOG_LINE(QStringLiteral("stored summary of remoteId=%1").arg(m_recordRemoteId));
    // startExtraction may have hidden the buttons for the previous record; a different record gets
    // them back, while a reload of the same one leaves them as they are.
    if (m_recordRemoteId != previous)
        m_result->showActions();
    m_result->setContent(record.TITLE, record.SUMMARY);
}

// The buttons stay hidden until onTaskComplete names this record or loadData shows the stored
// summary of another. Emptying the result page makes the new stream start on a blank browser.
void MaterialAISummaryView::startExtraction(const QString &event)
{
    LOG_LINE(QStringLiteral("m_recordRemoteId=%1").arg(m_recordRemoteId));
    m_stack->setCurrentIndex(GeneratingPage);
    if (!m_recordRemoteId.isEmpty()) {
        m_result->hideActions();
        SummaryService::instance()->addTask(m_recordRemoteId);
        m_result->clearContent();
    }
    if (!event.isEmpty())
        OpcodeManager::instance()->addEvent(event);
}

void MaterialAISummaryView::showMessage(const QString &text, bool showRetry)
{
    m_message->setMessage(text, showRetry);
    m_stack->setCurrentIndex(MessagePage);
}

// info replaces the shown text, so it must hold the text from its start. The empty title keeps the
// one loadData set.
void MaterialAISummaryView::onInfo(QString id, QString info)
{
    if (id != m_recordRemoteId)
        return;
    m_stack->setCurrentIndex(ResultPage);
    m_result->setContent(QString(), info);
}

// An info of "0" means success, but the final text and the toast come only with updateWebContent's
// reply. Any other value is a failure: the shown record gets a message, with a retry button unless
// the value is kSummaryViewNoContent, and the toast is raised even for a record not shown.
void MaterialAISummaryView::onTaskComplete(QString id, QString info)
{
    LOG_LINE(QStringLiteral("remoteid=%1 info=%2").arg(id, info));
    const bool shown = id == m_recordRemoteId;
    if (shown)
        m_result->showActions();
    if (info == QLatin1String("0")) {
        // The signal carries only the remote id; the store supplies the local id and the title.
        const RecordEntity record = summaryViewRecords().loadByRemoteId(id);
        updateWebContent(record.ID, id, record.TITLE);
        return;
    }
    if (shown) {
        if (info == kSummaryViewNoContent)
            showMessage(tr("Failed to generate a summary because the original content is insufficient"), false);
        else
            showMessage(tr("Summary generation failed"), true);
    }
    emit sg_toast(shown, false, m_failureTip);
}

// id is the local key for the store; remoteId names the record in the request and is compared
// again when the reply comes.
void MaterialAISummaryView::updateWebContent(QString id, QString remoteId, QString title)
{
    // The panel may go before the reply comes (its host closed, the program ending): the
    // store is written all the same, the screen only while the panel lives.
    const QPointer<MaterialAISummaryView> self(this);
    HttpRequest request = HttpService::instance()->post(DetailPath);
    request.body({{QStringLiteral("record_id"), remoteId}})
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .timeout(m_detailTimeoutMs)
        .onResponse([self, id, remoteId, title](const QByteArray &data) {
            LOG_LINE(QStringLiteral("onResopnse"));
            CloudDetailEntity detail;
            ResponseResult result;
            result.bean = &detail;
            if (!parseResponse(data, result)) {
                LOG_LINE(QStringLiteral("fail:") + result.desc);
                summaryViewMarkNotFetched(id);
                return;
            }
            // Both times get the same value, so the detail counts as fetched, in contrast to the
            // "0" that a failure writes to the local one.
            const QString time = QString::number(detail.update_time);
            summaryViewRecords().update(id, {{QStringLiteral("UPDATETIME"), time},
                                             {QStringLiteral("UPDATETIMELOCAL"), time},
                                             {QStringLiteral("SUMMARY"), detail.summary}});
            if (!self)
                return;
            // Read at reply time: if the user went from record A to B meanwhile, A's summary is
            // stored and its toast says not shown, while B's page stays.
            const bool shown = self->m_recordRemoteId == remoteId;
            if (shown) {
                self->m_stack->setCurrentIndex(ResultPage);
                self->m_result->setContent(title, detail.summary);
            }
            emit self->sg_toast(shown, true, self->m_successTip);
        })
        .onError([id](const QString &error) {
            LOG_LINE(QStringLiteral("webContent id: ") + id + QStringLiteral(" err: ") + error);
            summaryViewMarkNotFetched(id);
        });
    if (!request.exec()) {
        LOG_LINE(QStringLiteral("webContent id: ") + id + QStringLiteral(" err: request not sent"));
        summaryViewMarkNotFetched(id);
    }
}
