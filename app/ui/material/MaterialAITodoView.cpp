/*
 * Shows one record's to-do extraction as a stack of four pages: guide, generating, result and
 * message. loadData picks the page from the record's state, startExtraction queues a task, onInfo
 * passes streamed text to the result page, and onTaskComplete ends the run. On success one panel
 * requests the cloud detail; the reply rewrites the stored to-dos, and the panels showing that
 * record reload from the store. Panels share a file-level list, through which one of them is
 * chosen to answer for a record. The remote ID ties service signals, replies and panels together.
 */
#include "ui/material/MaterialAITodoView.h"

#include "ai/service/TodoService.h"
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
#include "ui/material/MaterialAITodoResultView.h"
#include "usage/OpcodeManager.h"

#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kTodoViewConnection = QStringLiteral("main");
// The completion code that onTaskComplete words as insufficient content, with no retry offered. It
// is compared as text, so the leading zero counts.
const QString kTodoViewNoContent = QStringLiteral("010602");

RecordDAO todoViewRecords()
{
    return Dbmanager::instance()->recordDAO(kTodoViewConnection, false);
}

RecordTodoDAO todoViewTodos()
{
    return Dbmanager::instance()->recordTodoDAO(kTodoViewConnection, false);
}

// The refresh did not bring the detail: the record's detail counts as not fetched.
void todoViewMarkNotFetched(const QString &id)
{
    // A successful refresh writes the same time to both stamps; here the local one alone drops to
    // 0 and UPDATETIME keeps its value.
    todoViewRecords().update(id, {{QStringLiteral("UPDATETIMELOCAL"), QStringLiteral("0")}});
}

// An empty parentId makes a top-level row; a sub-to-do carries its section's ID there. The text is
// stored without surrounding white space.
RecordTodoEntity todoViewRow(const CloudTodoSection &section, const QString &remoteId, const QString &parentId)
{
    RecordTodoEntity row;
    row.RECORDREMOTEID = remoteId;
    row.ID = section.id;
    row.PID = parentId;
    row.TEXT = section.text.trimmed();
    row.CHECKED = section.check;
    row.SORT = section.sort;
    return row;
}

// The detail's to-dos as table rows, in reply order: each section, then its sub-list.
QList<RecordTodoEntity> todoViewRows(const QList<CloudTodoSection> &sections, const QString &remoteId)
{
    QList<RecordTodoEntity> rows;
    // Sections A (with subs a1 and a2) and B give the rows A, a1, a2, B with the PIDs empty, A, A,
    // empty. Nesting is read one level deep: a sub-section's own sub_list is not visited.
    for (const CloudTodoSection &section : sections) {
        rows.append(todoViewRow(section, remoteId, QString()));
        for (const CloudTodoSection &sub : section.sub_list)
            rows.append(todoViewRow(sub, remoteId, section.id));
    }
    return rows;
}

// Every panel alive, oldest first; GUI thread only.
QList<MaterialAITodoView *> &todoViewPanels()
{
    // Holds plain pointers and owns nothing: the constructor appends a panel and the destructor
    // takes it out.
    static QList<MaterialAITodoView *> panels;
    return panels;
}

} // namespace

const QString MaterialAITodoView::DetailPath = QStringLiteral("clientbizservice/transfer/detail");

MaterialAITodoView::MaterialAITodoView(QWidget *parent)
    : QWidget(parent), m_failureTip(tr("Failed to extract a to-do list")), m_successTip(tr("To-do list extracted"))
{
    setObjectName(QStringLiteral("MaterialAITodoView"));
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("root-ai"));
    // The selector names the object, so the background applies to this widget and does not cascade
    // into the pages inside it.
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
    m_guide->setType(false);
    m_generating = new MaterialAIIngView(root);
    m_result = new MaterialAITodoResultView(root);
    m_message = new MaterialAIErrView(root);
    m_message->setType(false);
    // The stack numbers its pages in the order they are added, so these four calls must stay in
    // step with the page constants passed to setCurrentIndex.
    m_stack->addWidget(m_guide);
    m_stack->addWidget(m_generating);
    m_stack->addWidget(m_result);
    m_stack->addWidget(m_message);
    m_stack->setCurrentIndex(GuidePage);

    // The guide's start is recorded as a usage event; the retry below passes an empty string,
    // which startExtraction takes as nothing to record.
    connect(m_guide, &MaterialAIGuideView::sg_confirm, this, [this] { startExtraction(UsageEvent::K0028); });
    connect(m_message, &MaterialAIErrView::sg_retry, this, [this] { startExtraction(QString()); });
    connectResult();
    TodoService *service = TodoService::instance();
    // The service is shared, so its signals reach each panel whatever record it shows; the slots
    // compare the ID themselves.
    connect(service, &TodoService::sg_info, this, &MaterialAITodoView::onInfo);
    connect(service, &TodoService::sg_taskComplete, this, &MaterialAITodoView::onTaskComplete);
    todoViewPanels().append(this);
}

// Leaving the list here keeps a reply that arrives later from walking onto a destroyed panel.
MaterialAITodoView::~MaterialAITodoView()
{
    todoViewPanels().removeOne(this);
}

// Picks the oldest panel showing the record, else the oldest panel of all, else null when none is
// alive. With P1 on record A and P2 and P3 on B, asking for B gives P2 and asking for C gives P1.
MaterialAITodoView *MaterialAITodoView::answeringPanel(const QString &remoteId)
{
    const QList<MaterialAITodoView *> &panels = todoViewPanels();
    for (MaterialAITodoView *panel : panels) {
        if (panel->m_recordRemoteId == remoteId)
            return panel;
    }
    return panels.value(0, nullptr);
}

bool MaterialAITodoView::isBusy() const
{
    // Checked before the record ID, because a pending refresh may belong to a record this panel
    // does not show.
    if (m_refreshesPending > 0)
        return true;
    if (m_recordRemoteId.isEmpty())
        return false;
    const TodoService *service = TodoService::instance();
    return service->isWaiting(m_recordRemoteId) || service->hasTask(m_recordRemoteId);
}

void MaterialAITodoView::setEditTimeout(int ms)
{
    m_result->setEditTimeout(ms);
}

void MaterialAITodoView::connectResult()
{
    // The constructor and each rebuild of the tree come through here; the unique flag keeps a
    // repeated call from making a slot run twice per signal. It works with member function slots,
    // not with lambdas.
    connect(m_result, &MaterialAITodoResultView::sg_retryAI, this, &MaterialAITodoView::onRetryAI, Qt::UniqueConnection);
    connect(m_result, &MaterialAITodoResultView::sg_deleteAll, this, &MaterialAITodoView::onDeleteAll,
            Qt::UniqueConnection);
}

// Wrapped round clearTodos and loadData on the result page, so that a signal sent while the tree
// is emptied or refilled is not taken for a user's action; sg_deleteAll would otherwise bring up
// the message page. Pair it with connectResult.
void MaterialAITodoView::disconnectResult()
{
    disconnect(m_result, &MaterialAITodoResultView::sg_retryAI, this, &MaterialAITodoView::onRetryAI);
    disconnect(m_result, &MaterialAITodoResultView::sg_deleteAll, this, &MaterialAITodoView::onDeleteAll);
}

// The checks run in order and the first that applies decides the page. The remote ID is taken over
// before them, so service signals for the new record are accepted even while a message is showing.
void MaterialAITodoView::loadData(QString recordId, RecordEntity record, QList<RecordTodoEntity> todos)
{
    const QString previous = m_recordRemoteId;
    m_recordRemoteId = record.REMOTEID;
    m_result->setRecordRemoteId(m_recordRemoteId);
    LOG_LINE(QStringLiteral("recordId=%1 remoteId=%2 previous=%3 todos=%4")
                 .arg(recordId, m_recordRemoteId, previous)
                 .arg(todos.size()));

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
    if (todos.isEmpty()) {
        LOG_LINE(QStringLiteral("no to-dos yet"));
        m_stack->setCurrentIndex(GuidePage);
        return;
    }
    m_stack->setCurrentIndex(ResultPage);
    if (TodoService::instance()->hasTask(m_recordRemoteId)) {
        // The streamed lines refill the tree.
        LOG_LINE(QStringLiteral("being extracted: remoteId=%1").arg(m_recordRemoteId));
        disconnectResult();
        m_result->clearTodos();
        connectResult();
        return;
    }
    LOG_LINE(QStringLiteral("stored to-dos of remoteId=%1").arg(m_recordRemoteId));
    // An extraction started for the previous record may have left the actions hidden. For the same
    // record their state is left alone.
    if (m_recordRemoteId != previous)
        m_result->showActions();
    disconnectResult();
    m_result->loadData(recordId, todos);
    connectResult();
}

void MaterialAITodoView::startExtraction(const QString &event)
{
    LOG_LINE(QStringLiteral("m_recordRemoteId=%1").arg(m_recordRemoteId));
    m_stack->setCurrentIndex(GeneratingPage);
    if (!m_recordRemoteId.isEmpty()) {
        // They come back when onTaskComplete hears this record's ID, or when loadData shows
        // another record's stored to-dos.
        m_result->hideActions();
        TodoService::instance()->addTask(m_recordRemoteId);
        disconnectResult();
        m_result->clearTodos();
        connectResult();
    }
    if (!event.isEmpty())
        OpcodeManager::instance()->addEvent(event);
}

void MaterialAITodoView::onRetryAI()
{
    startExtraction(UsageEvent::K0030);
}

// With no to-dos left the tree gives way to a message whose retry button starts a new extraction.
void MaterialAITodoView::onDeleteAll()
{
    LOG_LINE(QStringLiteral("m_recordRemoteId=%1").arg(m_recordRemoteId));
    showMessage(tr("No to-do tasks"), true);
}

void MaterialAITodoView::showMessage(const QString &text, bool showRetry)
{
    m_message->setMessage(text, showRetry);
    m_stack->setCurrentIndex(MessagePage);
}

void MaterialAITodoView::onInfo(QString id, QString info)
{
    LOG_LINE(QStringLiteral("id=%1 m_recordRemoteId=%2").arg(id, m_recordRemoteId));
    // The text belongs to a record this panel is not showing. For a match, the first piece also
    // moves the panel off the generating page.
    if (id != m_recordRemoteId)
        return;
    m_stack->setCurrentIndex(ResultPage);
    m_result->showStreamText(id, info);
}

void MaterialAITodoView::onTaskComplete(QString id, QString info)
{
    LOG_LINE(QStringLiteral("remoteid=%1 info=%2").arg(id, info));
    const bool shown = id == m_recordRemoteId;
    if (shown)
        m_result->showActions();
    // Every panel hears the completion; one refresh and one toast follow it.
    const bool answers = answeringPanel(id) == this;
    // "0" means success. No toast is sent yet: it follows once the detail has been fetched and
    // stored. Panels that do not answer simply return, and are reloaded by the reply if they show
    // the record.
    if (info == QLatin1String("0")) {
        if (answers) {
            const RecordEntity record = todoViewRecords().loadByRemoteId(id);
            updateWebContent(record.ID, id);
        }
        return;
    }
    if (shown) {
        if (info == kTodoViewNoContent)
            showMessage(tr("Failed to generate a to-do list because the original content is insufficient"), false);
        else
            showMessage(tr("To-do list generation failed"), true);
    }
    // If a task for record C fails while P1 shows A and P2 shows B, neither changes page and P1,
    // the oldest, sends the toast with its first argument false.
    if (answers)
        emit sg_toast(shown, false, m_failureTip);
}

// Reads the store rather than the reply, so after a failed replacement the panel returns to the
// to-dos still stored instead of keeping the streamed rows.
void MaterialAITodoView::showStored(const QString &id, const QString &remoteId)
{
    m_stack->setCurrentIndex(ResultPage);
    disconnectResult();
    m_result->loadData(id, todoViewTodos().loadByRecord(remoteId));
    connectResult();
}

void MaterialAITodoView::updateWebContent(QString id, QString remoteId)
{
    // The panel may go before the reply comes: the store is written all the same, and the
    // panels alive then show it.
    const QPointer<MaterialAITodoView> self(this);
    // Counts a refresh as finished if the panel still exists; the check keeps the counter from
    // going below zero.
    const auto answered = [self] {
        if (self && self->m_refreshesPending > 0)
            --self->m_refreshesPending;
    };
    // Raised before the request is sent, so isBusy already holds while the reply is outstanding.
    ++m_refreshesPending;
    HttpRequest request = HttpService::instance()->post(DetailPath);
    request.body({{QStringLiteral("record_id"), remoteId}})
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
        .timeout(m_detailTimeoutMs)
        .onResponse([id, remoteId, answered](const QByteArray &data) {
            answered();
            LOG_LINE(QStringLiteral("onResopnse"));
            CloudDetailEntity detail;
            ResponseResult result;
            // The parser fills detail through this pointer, so detail has to stay alive until
            // parsing is done.
            result.bean = &detail;
            if (!parseResponse(data, result)) {
                LOG_LINE(QStringLiteral("fail:") + result.desc);
                todoViewMarkNotFetched(id);
                return;
            }
            // One transaction: a list the store cannot take leaves the stored to-dos whole, and
            // the refresh counts as failed.
            const bool stored = todoViewTodos().replaceByRecord(remoteId, todoViewRows(detail.todo_list, remoteId));
            if (stored) {
                const QString time = QString::number(detail.update_time);
                todoViewRecords().update(id, {{QStringLiteral("UPDATETIME"), time},
                                              {QStringLiteral("UPDATETIMELOCAL"), time},
                                              {QStringLiteral("SUMMARY"), detail.summary}});
            } else {
                LOG_LINE(QStringLiteral("to-dos of %1 not replaced").arg(remoteId));
                todoViewMarkNotFetched(id);
            }
            const QList<MaterialAITodoView *> panels = todoViewPanels();
            for (MaterialAITodoView *panel : panels) {
                if (panel->m_recordRemoteId == remoteId)
                    panel->showStored(id, remoteId);
            }
            // Told by the panel showing the record now, else by the oldest one.
            MaterialAITodoView *teller = answeringPanel(remoteId);
            // No panel is left to tell, but the store has already been updated.
            if (!teller)
                return;
            // The first flag says whether the telling panel shows this record, the second whether
            // the to-dos were stored.
            emit teller->sg_toast(teller->m_recordRemoteId == remoteId, stored,
                                  stored ? teller->m_successTip : teller->m_failureTip);
        })
        .onError([id, answered](const QString &error) {
            answered();
            LOG_LINE(QStringLiteral("webContent id: ") + id + QStringLiteral(" err: ") + error);
            todoViewMarkNotFetched(id);
        });
    if (!request.exec()) {
        // The request did not go out, so the count raised above is taken back here and the record
        // is marked as it would be after an error.
        --m_refreshesPending;
        LOG_LINE(QStringLiteral("webContent id: ") + id + QStringLiteral(" err: request not sent"));
        todoViewMarkNotFetched(id);
    }
}
