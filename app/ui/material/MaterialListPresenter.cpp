/*
 * Fetches the cloud record list and the recycle bin page by page, merges them into the local
 * database on pool threads and answers the view. A record fetch starts on the view's request or
 * after a check finds a sync time different from the stored one. For both lists, a fetch number
 * tells current replies from superseded ones, and a wait state tells whether an answer is still
 * owed. When the last page arrives, the collected pages pass to a merge job, which answers through
 * a signal delivered back on the presenter's thread. A sync time is stored only after a complete
 * merge, so it never runs ahead of the local data.
 */
#include "ui/material/MaterialListPresenter.h"

#include "cloud/entity/record/CloudRecordListEntity.h"
#include "cloud/entity/record/CloudRecycleListEntity.h"
#include "cloud/entity/sync/CloudCheckSyncBean.h"
#include "cloud/http/HttpResponse.h"
#include "cloud/http/HttpService.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/session/LoginEvent.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "sync/task/PoolTasks.h"
#include "sync/upload/UploadService.h"
#include "ui/ConnectByName.h"
#include "ui/material/RecordListMerge.h"

#include <QDateTime>
#include <QEvent>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

namespace {

const QString kCheckPath = QStringLiteral("clientbizservice/transfer/record/sync/info");
const QString kRecordPath = QStringLiteral("clientbizservice/transfer/list");
const QString kRecyclePath = QStringLiteral("clientbizservice/transfer/recycle/list");

// With nothing stored the conversion gives 0, so any other time from the server counts as a change
// and leads to a full fetch.
qint64 storedSyncTime()
{
    return VorxSetting::instance()
        ->getValue(QLatin1String(SettingKeys::GroupCommon), QLatin1String(SettingKeys::CloudRecordListUpdateTime))
        .toLongLong();
}

// The reply under way; null when nothing was sent. A request that cannot be sent calls
// neither callback: it gets the error callback on the next turn of the event loop, as a
// transport error would.
HttpResponse *postJson(const QString &path, const QJsonObject &body, BytesCallback reply, ErrorTextCallback error)
{
    // The error callback is copied here while the reply callback is moved, because the fallback
    // below still needs it when nothing was sent.
    HttpResponse *sent = HttpService::instance()
                             ->post(path, QString(), false)
                             .body(body)
                             .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
                             .onResponse(std::move(reply))
                             .onError(error)
                             .exec();
    if (sent)
        return sent;
    LOG_LINE(QStringLiteral("%1 not sent: answered as failed").arg(path));
    // The timer hangs on the HTTP service, not on a presenter, so the callback also runs when the
    // presenter has gone meanwhile; the callbacks check for that themselves.
    QTimer::singleShot(0, HttpService::instance(), [error] { error(QStringLiteral("request not sent")); });
    return nullptr;
}

} // namespace

// The view's signals are connected by name. The two result signals are emitted from pool threads,
// and since this object is the receiver or context of their connections, they are queued and the
// view is called only on the presenter's thread. The merge watchers are connected before they are
// given a future, so no finish is missed.
MaterialListPresenter::MaterialListPresenter(IMaterialListView *view) : SimplePresenter(view), m_view(view)
{
    QObject *viewObj = viewObject(view);
    connectByName(viewObj, SIGNAL(httpRecordList(QString)), this, SLOT(httpRecordList(QString)));
    connectByName(viewObj, SIGNAL(httpRecycleList()), this, SLOT(httpRecycleList()));
    connectByName(viewObj, SIGNAL(httpCheckSync()), this, SLOT(httpCheckSync()));
    connect(this, &MaterialListPresenter::recordListResult, this, &MaterialListPresenter::onRecordListResult);
    connect(this, &MaterialListPresenter::recycleListResult, this,
            [this](bool succ, QString desc) { m_view->onRecycleList(succ, desc); });
    connect(&m_recordMerges.done, &QFutureWatcherBase::finished, this, [this] { onMergeDone(List::Records); });
    connect(&m_recycleMerges.done, &QFutureWatcherBase::finished, this, [this] { onMergeDone(List::Recycle); });
    installEventFilter(this);
}

MaterialListPresenter::~MaterialListPresenter()
{
    // The merges report on this object; one waiting for another never starts.
    for (const List list : {List::Records, List::Recycle}) {
        Merges &merges = mergesOf(list);
        if (merges.waiting)
            LOG_LINE(QStringLiteral("cloud %1 list dropped: its merge waited for the one running").arg(nameOf(list)));
        // The waiting merge is dropped first, then the running one is waited for, since its job
        // uses this object. Destruction therefore blocks until that database work ends.
        merges.waiting.reset();
        merges.running.waitForFinished();
    }
}

// Zero or a negative value restores the default. Timers already started keep the length they were
// given.
void MaterialListPresenter::setRequestTimeoutMs(int ms)
{
    m_requestTimeoutMs = ms > 0 ? ms : RequestTimeoutMs;
}

QString MaterialListPresenter::nameOf(List list)
{
    return list == List::Records ? QStringLiteral("record") : QStringLiteral("recycle");
}

// Needs no presenter, so a reply that arrives after the presenter is gone can still lower the
// flag. It is also called from the pool thread that merges the records.
void MaterialListPresenter::setListUpdating(bool updating)
{
    UploadService::instance()->m_listUpdating.store(updating);
}

void MaterialListPresenter::loadView() {}

void MaterialListPresenter::httpRecordList(QString timestamp)
{
    Q_UNUSED(timestamp)
    // Only the user's refresh of the records asks for this: whatever is still out for either
    // list is superseded, the recycle bin being fetched again when it is shown.
    supersede(List::Records);
    supersede(List::Recycle);
    // This fetch follows no check. A time left by a superseded one must not be stored with its
    // result.
    m_pendingSyncTime = -1;
    startFetch(List::Records);
}

// Raises the list-update flag and asks whether the cloud list has changed. The flag is lowered at
// once when nothing changed or the check failed; otherwise it stays up through the page requests
// until the merge ends or a page fails. The recycle bin's requests are left alone.
void MaterialListPresenter::httpCheckSync()
{
    supersede(List::Records);
    setListUpdating(true);
    // The callbacks keep this number; if the member has moved on by the time they run, their
    // request has already been answered.
    const int fetch = ++m_recordFetch;
    m_recordWait = Wait::Check;
    const QPointer<MaterialListPresenter> self(this);
    send(
        List::Records, kCheckPath, QJsonObject(),
        [self, fetch](QByteArray data) {
            // The flag lives in the upload service and outlasts the presenter, so it has to be
            // lowered even when nobody is left to tell.
            if (!self) {
                setListUpdating(false);
                return;
            }
            self->onCheckReply(data, fetch);
        },
        [self, fetch](QString) {
            if (!self) {
                setListUpdating(false);
            } else if (self->m_recordFetch != fetch) {
                self->onSupersededReply(List::Records);
            } else {
                self->m_recordWait = Wait::Nothing;
                self->m_view->onCheckSync(false, QString());
                setListUpdating(false);
            }
        });
}

void MaterialListPresenter::onCheckReply(const QByteArray &data, int fetch)
{
    CloudCheckSyncBean bean;
    ResponseResult result;
    result.bean = &bean;
    const bool ok = parseResponse(data, result);
    // Tests for a difference, not for a later time: with 500 stored, both 400 and 600 from the
    // server start a fetch. An answer that cannot be parsed counts as unchanged.
    const bool changed = ok && bean.sync_time != storedSyncTime();
    if (!ok)
        LOG_LINE(QStringLiteral("time check err"));
    else if (!changed)
        LOG_LINE(QStringLiteral("time check new"));
    if (m_recordFetch != fetch) {
        // A later request holds the list-update flag and has had this one's answer given.
        onSupersededReply(List::Records);
        return;
    }
    if (!changed) {
        m_recordWait = Wait::Nothing;
        m_view->onCheckSync(false, result.desc);
        setListUpdating(false);
        return;
    }
    m_view->onCheckSync(true, result.desc);
    // stored once the merge has run, so a failed fetch is tried again next time
    m_pendingSyncTime = bean.sync_time;
    // The pages go on under the fetch number the check took, so superseding works the same in
    // either phase.
    m_recordPages.clear();
    m_recordWait = Wait::Page;
    getRecordList();
}

void MaterialListPresenter::httpRecycleList()
{
    supersede(List::Recycle);
    startFetch(List::Recycle);
}

// Callers supersede the list first, so that a request still awaited gets its answer before the new
// number hides its replies.
void MaterialListPresenter::startFetch(List list)
{
    ++fetchOf(list);
    waitOf(list) = Wait::Page;
    if (list == List::Records) {
        m_recordPages.clear();
        getRecordList();
    } else {
        m_recyclePages.clear();
        getRecycleRecordList();
    }
}

void MaterialListPresenter::supersede(List list)
{
    Wait &wait = waitOf(list);
    // Nothing is owed, so a second answer is avoided. This is also the state once the last page is
    // in: a merge that has started or is waiting is not cancelled and answers for itself.
    if (wait == Wait::Nothing)
        return;
    // The state is held by reference, so its old value is copied before the reset; it decides
    // which view method gets the answer.
    const Wait was = wait;
    wait = Wait::Nothing;
    // Its late replies no longer match the list's fetch number.
    ++fetchOf(list);
    LOG_LINE(QStringLiteral("cloud %1 request superseded before its %2 came: answered as failed")
                 .arg(nameOf(list), was == Wait::Check ? QStringLiteral("change check") : QStringLiteral("page")));
    // The newer request holds the list-update flag.
    if (list == List::Recycle)
        m_view->onRecycleList(false, QString());
    else if (was == Wait::Check)
        m_view->onCheckSync(false, QString());
    else
        m_view->onRecordList(false, QString());
}

void MaterialListPresenter::send(List list, const QString &path, const QJsonObject &body,
                                 std::function<void(QByteArray)> reply, std::function<void(QString)> error)
{
    // Counts single requests, where the fetch number covers a whole run of pages. Timers are not
    // stopped by a reply: if page one is request 5 and page two request 6, the timer of 5 sees 6
    // as the latest and does not fail the fetch.
    const int serial = ++sentOf(list);
    const QPointer<HttpResponse> response = postJson(path, body, std::move(reply), std::move(error));
    // Precise: a coarse timer of this length may end up to 5 % early.
    QTimer::singleShot(m_requestTimeoutMs, Qt::PreciseTimer, this,
                       [this, list, serial, response] { onRequestTimedOut(list, serial, response); });
}

// Fails the request only if it is the list's latest and its answer is still owed. The fetch number
// is raised before the abort, because aborting can run the error callback at once, and that must
// find itself superseded instead of answering a second time.
void MaterialListPresenter::onRequestTimedOut(List list, int serial, const QPointer<HttpResponse> &response)
{
    const Wait was = waitOf(list);
    const bool awaited = serial == sentOf(list) && was != Wait::Nothing;
    if (awaited) {
        // Its reply, should it still come, is dropped as a superseded one's is.
        ++fetchOf(list);
        waitOf(list) = Wait::Nothing;
        LOG_LINE(QStringLiteral("cloud %1 %2 unanswered after %3 ms: answered as failed")
                     .arg(nameOf(list), was == Wait::Check ? QStringLiteral("change check") : QStringLiteral("page"))
                     .arg(m_requestTimeoutMs));
    }
    // Neither the latest nor a superseded request keeps its connection past its time.
    auto *reply = response ? qobject_cast<QNetworkReply *>(response->parent()) : nullptr;
    // The network reply is reached as the response's parent. A response already deleted, or never
    // sent, leaves nothing to abort.
    if (reply && reply->isRunning())
        reply->abort();
    if (awaited)
        answerFailed(list, was, QStringLiteral("no answer in %1 ms").arg(m_requestTimeoutMs));
}

// Gives the view one failure answer, through the method that matches what was awaited. Only the
// record list lowers the flag; the recycle bin does not use it. A failed check passes no error
// text on.
void MaterialListPresenter::answerFailed(List list, Wait was, const QString &error)
{
    if (list == List::Recycle) {
        m_view->onRecycleList(false, error);
        return;
    }
    if (was == Wait::Check)
        m_view->onCheckSync(false, QString());
    else
        m_view->onRecordList(false, error);
    setListUpdating(false);
}

void MaterialListPresenter::getRecordList()
{
    getPage(List::Records);
}

void MaterialListPresenter::getRecycleRecordList()
{
    getPage(List::Recycle);
}

void MaterialListPresenter::getPage(List list)
{
    const QList<CloudRecordEntity> &pages = list == List::Records ? m_recordPages : m_recyclePages;
    LOG_LINE(QStringLiteral("getRecordList %1 %2").arg(pages.size()).arg(PageSize));
    // The first request sends an empty string, later ones the creation time of the last record
    // collected. If page one ends with a record created at 1000, the next request carries the
    // number 1000.
    const QJsonValue cursor = pages.isEmpty() ? QJsonValue(QString()) : QJsonValue(pages.last().create_time);
    const QJsonObject body{{QStringLiteral("page_size"), PageSize}, {QStringLiteral("timestamp"), cursor}};
    const QPointer<MaterialListPresenter> self(this);
    const int fetch = fetchOf(list);
    send(
        list, list == List::Records ? kRecordPath : kRecyclePath, body,
        [self, list, cursor, fetch](QByteArray data) {
            if (self && self->fetchOf(list) != fetch)
                self->onSupersededReply(list);
            else if (self)
                self->onPageReply(list, data, cursor);
            else if (list == List::Records)
                setListUpdating(false);
        },
        [self, list, fetch](QString error) {
            if (self && self->fetchOf(list) != fetch)
                self->onSupersededReply(list);
            else if (self)
                self->onPageError(list, error);
            else if (list == List::Records)
                setListUpdating(false);
        });
}

void MaterialListPresenter::onSupersededReply(List list)
{
    // Its request was answered when it was superseded; the newer one holds the list-update
    // flag, and this reply's data is older than what that one brings.
    LOG_LINE(QStringLiteral("cloud %1 reply of a superseded request dropped").arg(nameOf(list)));
}

// Adds one page and decides how the fetch goes on: a full page asks for the next, any other size
// ends it. An empty page ends it too, as after a list whose length is an exact multiple of
// PageSize. On a parse failure the pages collected so far are not merged.
void MaterialListPresenter::onPageReply(List list, const QByteArray &data, const QJsonValue &cursorSent)
{
    QList<CloudRecordEntity> page;
    ResponseResult result;
    bool ok = false;
    if (list == List::Records) {
        CloudRecordListEntity bean;
        result.bean = &bean;
        ok = parseResponse(data, result);
        page = bean.data_list;
    } else {
        CloudRecycleListEntity bean;
        result.bean = &bean;
        ok = parseResponse(data, result);
        page = bean.data_list;
    }
    if (!ok) {
        waitOf(list) = Wait::Nothing;
        answerFailed(list, Wait::Page, result.desc);
        return;
    }

    QList<CloudRecordEntity> &pages = list == List::Records ? m_recordPages : m_recyclePages;
    pages.append(page);
    m_view->onListPage(list == List::Recycle);
    if (page.size() != PageSize) {
        waitOf(list) = Wait::Nothing; // the merge answers by itself
        startMerge(list, true);
        return;
    }
    // A full page that ends where the last one did would be asked for again without end.
    if (cursorSent.isDouble() && qint64(cursorSent.toDouble()) == page.last().create_time) {
        LOG_LINE(QStringLiteral("cloud list page repeats at %1: fetch ends incomplete").arg(page.last().create_time));
        waitOf(list) = Wait::Nothing;
        startMerge(list, false);
        return;
    }
    getPage(list);
}

void MaterialListPresenter::onPageError(List list, const QString &error)
{
    waitOf(list) = Wait::Nothing;
    answerFailed(list, Wait::Page, error);
}

// Takes the collected pages out of the members, so a new fetch can fill them while this merge runs
// or waits. The user id is read now, so a merge that has to wait still works for the user logged
// in when the fetch ended.
void MaterialListPresenter::startMerge(List list, bool complete)
{
    Merge merge;
    merge.userId = UserManager::instance()->userId();
    merge.complete = complete;
    if (list == List::Records) {
        // An incomplete list stores no time, so the next check still sees a difference and fetches
        // again.
        merge.syncTime = complete ? m_pendingSyncTime : -1;
        m_pendingSyncTime = -1;
        merge.pages = std::move(m_recordPages);
        // A moved-from list has no guaranteed content; clearing makes it surely empty.
        m_recordPages.clear();
    } else {
        merge.pages = std::move(m_recyclePages);
        m_recyclePages.clear();
    }
    Merges &merges = mergesOf(list);
    // A future that was never started also counts as finished, so the first merge runs at once.
    if (merges.running.isFinished()) {
        runMerge(list, std::move(merge));
        return;
    }
    // Merged after the running one, so that the newer list is the one that stays.
    if (merges.waiting) {
        LOG_LINE(QStringLiteral("cloud %1 list waiting for a merge replaced by a newer one: answered as failed")
                     .arg(nameOf(list)));
        answerFailed(list, Wait::Page, QString());
    } else {
        LOG_LINE(QStringLiteral("cloud %1 list waits for the merge running").arg(nameOf(list)));
    }
    merges.waiting = std::move(merge);
}

// Each list has its own future and watcher, so a record merge and a recycle merge may run side by
// side, while merges of one list take turns.
void MaterialListPresenter::runMerge(List list, Merge merge)
{
    Merges &merges = mergesOf(list);
    if (list == List::Records)
        merges.running = QtConcurrent::run(this, &MaterialListPresenter::insertOrUpdate, std::move(merge.pages),
                                           merge.userId, merge.complete, merge.syncTime);
    else
        merges.running = QtConcurrent::run(this, &MaterialListPresenter::insertOrUpdateRecycle,
                                           std::move(merge.pages), merge.userId, merge.complete);
    merges.done.setFuture(merges.running);
}

void MaterialListPresenter::onMergeDone(List list)
{
    Merges &merges = mergesOf(list);
    // Checking the future as well keeps two merges of the same list from overlapping.
    if (!merges.waiting || !merges.running.isFinished())
        return;
    Merge next = std::move(*merges.waiting);
    merges.waiting.reset();
    runMerge(list, std::move(next));
}

// Runs on a pool thread, so it works on its own copy of the data and reaches the presenter only
// through queued calls and signals.
void MaterialListPresenter::insertOrUpdate(QList<CloudRecordEntity> records, QString userId, bool complete,
                                           qint64 syncTime)
{
    LOG_LINE(QStringLiteral("cloud records: %1").arg(records.size()));
    // A pool thread's connection goes with the job: the pool's next thread may get the same id.
    const ScopedThreadConnection connection;
    // Declared after the connection, so it is destroyed before the connection is closed.
    const RecordDAO dao = Dbmanager::instance()->recordDAO(connection.name(), false);
    const RecordListMerge::Counts counts = RecordListMerge::mergeRecords(dao, records, userId, complete);
    records.clear();
    // Queued ahead of the result signal to the same object, so the new time is stored before the
    // view hears of the merge. A negative value means there is no time to store.
    if (syncTime >= 0)
        QMetaObject::invokeMethod(this, [this, syncTime] { storeSyncTime(syncTime); }, Qt::QueuedConnection);
    setListUpdating(false);
    // The description carries the sum of the three counts: 3 inserts, 2 updates and 1 leftover
    // give "6".
    emit recordListResult(true, QString::number(counts.inserts + counts.updates + counts.leftovers));
}

void MaterialListPresenter::insertOrUpdateRecycle(QList<CloudRecordEntity> records, QString userId, bool complete)
{
    LOG_LINE(QStringLiteral("cloud recycle records: %1").arg(records.size()));
    const ScopedThreadConnection connection;
    const RecordDAO dao = Dbmanager::instance()->recordDAO(connection.name(), false);
    RecordListMerge::mergeRecycle(dao, records, userId, QDateTime::currentMSecsSinceEpoch(), complete);
    // Read before the list is cleared. Unlike the record list's answer, this is the length of the
    // list, not a count of changed rows.
    const int total = records.size();
    records.clear();
    emit recycleListResult(true, QString::number(total));
}

// Kept as text, which storedSyncTime turns back into a number for the next check.
void MaterialListPresenter::storeSyncTime(qint64 syncTime)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupCommon),
                                      QLatin1String(SettingKeys::CloudRecordListUpdateTime),
                                      QString::number(syncTime));
}

void MaterialListPresenter::onRecordListResult(bool result, QString desc)
{
    m_view->onRecordList(result, desc);
}

// The object filters its own events, so a login event sent to it is caught here, passed to the
// view and goes no further. All others take the base class's path.
bool MaterialListPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == LoginEvent::EventType) {
        LOG_LINE(QStringLiteral("eventFilter"));
        m_view->onLogin();
        return true;
    }
    return SimplePresenter::eventFilter(watched, event);
}
