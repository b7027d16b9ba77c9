#pragma once

#include "cloud/entity/record/CloudRecordEntity.h"
#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

#include <QFuture>
#include <QList>

// The presenter of the record list (MATERIALLIST): keeps t_record in line with the cloud's
// record list and recycle bin. Requests and replies run on the GUI thread; each merge runs on
// the global pool with the page list moved into it and a connection of its own thread, and
// reports through recordListResult (queued back). The destructor waits for running merges.
// While a record-list update runs, the upload service's list-update flag is set; it is
// cleared on every way the update ends. Each request of the view gets one answer. A request
// that cannot be sent is answered as failed. A change check or a fetch started while an
// earlier request of the same list still waits for a reply supersedes it (the user's refresh
// of the records supersedes what waits for either list): the earlier one is answered as
// failed at once and its late replies are dropped, so that a reply that never comes holds
// nothing, no stale check starts a fetch, and no merge takes pages of two fetches (a
// complete merge removes the rows its list lacks). A running merge is not superseded: it
// answers by itself.
class MaterialListPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit MaterialListPresenter(IMaterialListView *view);
    ~MaterialListPresenter() override;

    static constexpr int PageSize = 50;

signals:
    void recordListResult(bool succ, QString desc);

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

    void getRecordList();
    void getRecycleRecordList();
    void onCheckReply(const QByteArray &data, int fetch);
    // A new fetch of list from its first page.
    void startFetch(List list);
    // The request of list still waiting for a reply, if any, is answered as failed and its
    // late replies no longer match the list's fetch number.
    void supersede(List list);
    void getPage(List list);
    void onPageReply(List list, const QByteArray &data, const QJsonValue &cursorSent);
    void onPageError(List list, const QString &error);
    // A reply of a superseded request: dropped.
    void onSupersededReply(List list);
    int &fetchOf(List list) { return list == List::Records ? m_recordFetch : m_recycleFetch; }
    Wait &waitOf(List list) { return list == List::Records ? m_recordWait : m_recycleWait; }
    void startMerge(List list, bool complete);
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
    // The newest request of each list, counted up at each start and when it is superseded;
    // the record list's change check counts as its request.
    int m_recordFetch = 0;
    int m_recycleFetch = 0;
    Wait m_recordWait = Wait::Nothing;
    Wait m_recycleWait = Wait::Nothing;
    QFuture<void> m_recordMerge;
    QFuture<void> m_recycleMerge;
};
