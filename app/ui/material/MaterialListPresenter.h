#pragma once

#include "cloud/entity/record/CloudRecordEntity.h"
#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QPointer>

#include <optional>

class HttpResponse;

// The presenter of the record list (MATERIALLIST): keeps t_record in line with the cloud's
// record list and recycle bin. Requests and replies run on the GUI thread; each merge runs on
// the global pool with the page list moved into it and a connection of its own thread, and
// reports through recordListResult or recycleListResult (queued back). At most one merge of
// a list runs: a list complete while its merge runs waits for it, and a newer list takes the
// waiting one's place. The destructor waits for the running merges; a waiting one is dropped.
// While a record-list update runs, the upload service's list-update flag is set; it is
// cleared on every way the update ends. Each request of the view gets one answer. A request
// that cannot be sent is answered as failed. A change check or a page without a reply after
// the request time-out is answered as failed, and its connection aborted. A change check or a
// fetch started while an earlier request of the same list still waits for a reply supersedes
// it (the user's refresh of the records supersedes what waits for either list): the earlier
// one is answered as failed at once. The late replies of superseded and timed-out requests
// are dropped, so that a reply that never comes holds nothing, no stale check starts a fetch,
// and no merge takes pages of two fetches (a complete merge removes the rows its list lacks).
// A running merge is not superseded: it answers by itself.
class MaterialListPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit MaterialListPresenter(IMaterialListView *view);
    ~MaterialListPresenter() override;

    static constexpr int PageSize = 50;
    // Longer than a healthy slow page takes, short enough that a check that is never answered
    // holds the uploads and the spinner only briefly.
    static constexpr int RequestTimeoutMs = 15000;

    // How long a change check or a page may wait for its reply (ms), for the requests sent
    // from now on.
    void setRequestTimeoutMs(int ms);

signals:
    void recordListResult(bool succ, QString desc);
    void recycleListResult(bool succ, QString desc);

public slots:
    void loadView() override;
    void httpRecordList(QString timestamp = QString());
    void httpCheckSync();
    void httpRecycleList();
    void onRecordListResult(bool result, QString desc);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class List { Records, Recycle };
    // What the latest request of a list waits for: nothing (answered, or its merge runs),
    // the change check's reply or a page.
    enum class Wait { Nothing, Check, Page };

    // The pages of a complete (or repeating) fetch, to be merged.
    struct Merge
    {
        QList<CloudRecordEntity> pages;
        QString userId;
        bool complete = false;
        qint64 syncTime = -1;
    };
    // A list's merges: the one running (finished when none), and the one waiting for it.
    struct Merges
    {
        QFuture<void> running;
        QFutureWatcher<void> done;
        std::optional<Merge> waiting;
    };

    void getRecordList();
    void getRecycleRecordList();
    void onCheckReply(const QByteArray &data, int fetch);
    // A new fetch of list from its first page.
    void startFetch(List list);
    // The request of list still waiting for a reply, if any, is answered as failed and its
    // late replies no longer match the list's fetch number.
    void supersede(List list);
    // Posts a request of list and arms its time-out.
    void send(List list, const QString &path, const QJsonObject &body, std::function<void(QByteArray)> reply,
              std::function<void(QString)> error);
    // The time-out of list's request number serial ran out: answered as failed if it is the
    // latest and still waits, and its reply, if still running, aborted.
    void onRequestTimedOut(List list, int serial, const QPointer<HttpResponse> &response);
    // The view hears the failed answer of list's request that waited for was.
    void answerFailed(List list, Wait was, const QString &error);
    void getPage(List list);
    void onPageReply(List list, const QByteArray &data, const QJsonValue &cursorSent);
    void onPageError(List list, const QString &error);
    // A reply of a superseded request: dropped.
    void onSupersededReply(List list);
    int &fetchOf(List list) { return list == List::Records ? m_recordFetch : m_recycleFetch; }
    Wait &waitOf(List list) { return list == List::Records ? m_recordWait : m_recycleWait; }
    int &sentOf(List list) { return list == List::Records ? m_recordSent : m_recycleSent; }
    Merges &mergesOf(List list) { return list == List::Records ? m_recordMerges : m_recycleMerges; }
    static QString nameOf(List list);
    void startMerge(List list, bool complete);
    void runMerge(List list, Merge merge);
    void onMergeDone(List list);
    void insertOrUpdate(QList<CloudRecordEntity> records, QString userId, bool complete, qint64 syncTime);
    void insertOrUpdateRecycle(QList<CloudRecordEntity> records, QString userId, bool complete);
    void storeSyncTime(qint64 syncTime);
    static void setListUpdating(bool updating);

    IMaterialListView *m_view; // not owned
    QList<CloudRecordEntity> m_recordPages;
    QList<CloudRecordEntity> m_recyclePages;
    // The change stamp of the running record fetch, stored once its merge has run; -1 when the
    // fetch did not come from a change check.
    qint64 m_pendingSyncTime = -1;
    // The newest request of each list, counted up at each start, when it is superseded and
    // when it times out; the record list's change check counts as its request.
    int m_recordFetch = 0;
    int m_recycleFetch = 0;
    Wait m_recordWait = Wait::Nothing;
    Wait m_recycleWait = Wait::Nothing;
    // Requests sent of each list, checks and pages alike: names the one a time-out is for.
    int m_recordSent = 0;
    int m_recycleSent = 0;
    int m_requestTimeoutMs = RequestTimeoutMs;
    Merges m_recordMerges;
    Merges m_recycleMerges;
};
