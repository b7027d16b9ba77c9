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
// cleared on every way the update ends. A fetch started while another of the same list is
// still paging supersedes it: the earlier one's pages are dropped, so that no merge takes
// pages of two fetches (a complete merge removes the rows its list lacks), and it ends
// with a failed answer to the view.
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

    void getRecordList();
    void getRecycleRecordList();
    void getPage(List list);
    void onPageReply(List list, const QByteArray &data, const QJsonValue &cursorSent);
    void onPageError(List list, const QString &error);
    // A page of a fetch a newer one superseded: dropped, and that fetch ends.
    void onSupersededPage(List list);
    int &fetchOf(List list) { return list == List::Records ? m_recordFetch : m_recycleFetch; }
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
    // The newest fetch of each list, counted up at each start.
    int m_recordFetch = 0;
    int m_recycleFetch = 0;
    QFuture<void> m_recordMerge;
    QFuture<void> m_recycleMerge;
};
