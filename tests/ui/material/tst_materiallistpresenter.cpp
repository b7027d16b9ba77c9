#include "core/paths/SystemConfig.h"
#include "core/session/LoginEvent.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "support/LogCapture.h"
#include "sync/upload/UploadService.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "ui/material/MaterialListPresenter.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace {

const QString kCheck = QStringLiteral("clientbizservice/transfer/record/sync/info");
const QString kList = QStringLiteral("clientbizservice/transfer/list");
const QString kRecycle = QStringLiteral("clientbizservice/transfer/recycle/list");
const QString kOk = QStringLiteral("000000");

// A record list view that writes down what the presenter tells it.
class ListView : public QObject, public IMaterialListView
{
    Q_OBJECT
public:
    void load() override {}
    void onRecordList(bool succ, QString desc) override { calls << QStringLiteral("list %1 %2").arg(succ).arg(desc); }
    void onRecycleList(bool succ, QString desc) override
    {
        calls << QStringLiteral("recycle %1 %2").arg(succ).arg(desc);
    }
    void onListPage(bool recycle) override { pages << (recycle ? QStringLiteral("recycle") : QStringLiteral("records")); }
    void onCheckSync(bool changed, QString desc) override
    {
        calls << QStringLiteral("check %1 %2").arg(changed).arg(desc);
    }
    void onLogin() override { calls << QStringLiteral("login"); }

    QStringList calls;
    QStringList pages; // the list of each page that came

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void httpRecordList(QString timestamp) override;
    void httpCheckSync() override;
    void httpRecycleList() override;
};

QJsonObject cloudRecord(const QString &id, qint64 createTime, qint64 updateTime = 7, const QString &url = QStringLiteral("u"))
{
    return QJsonObject{{QStringLiteral("app_record_id"), id},
                       {QStringLiteral("record_id"), QStringLiteral("r-") + id},
                       {QStringLiteral("title"), QStringLiteral("cloud ") + id},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("create_time"), createTime},
                       {QStringLiteral("update_time"), updateTime},
                       {QStringLiteral("delete_time"), 0},
                       {QStringLiteral("remain_time"), 0}};
}

CloudReply page(const QList<QJsonObject> &records)
{
    QJsonArray list;
    for (const QJsonObject &record : records)
        list.append(record);
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("data_list"), list}});
}

QList<QJsonObject> records(int count, qint64 firstCreateTime = 1000)
{
    QList<QJsonObject> list;
    for (int i = 0; i < count; ++i)
        list << cloudRecord(QStringLiteral("c%1").arg(i), firstCreateTime + i);
    return list;
}

RecordEntity localRecord(const QString &id, const QString &remoteId, const QString &updateTime, int recycle = 0)
{
    RecordEntity record;
    record.ID = id;
    record.REMOTEID = remoteId;
    record.TITLE = QStringLiteral("local ") + id;
    record.UPDATETIME = updateTime;
    record.FILEURL = QStringLiteral("u");
    record.FILEPATHMIC = QStringLiteral("mic-") + id;
    record.USERID = QStringLiteral("u1");
    record.RECYCLE_FLAG = recycle;
    return record;
}

RecordDAO dao()
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false);
}

QString storedStamp()
{
    return VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupCommon),
                                             QLatin1String(SettingKeys::CloudRecordListUpdateTime));
}

void setStoredStamp(const QString &stamp)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupCommon),
                                      QLatin1String(SettingKeys::CloudRecordListUpdateTime), stamp);
}

CloudReply syncTime(qint64 time)
{
    return CloudReply::envelope(kOk, QJsonObject{{QStringLiteral("sync_time"), time}});
}

// A connection the cloud closes half-way through the reply: no reply for the program.
CloudReply broken()
{
    return CloudReply::cutOff(QByteArray(200, 'x'), 10);
}

// Every thread of the global pool held until release, so that the merges started meanwhile
// wait in its queue.
class PoolHold
{
public:
    PoolHold() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        const std::shared_ptr<QSemaphore> go = m_go;
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([go] { go->acquire(); });
    }
    ~PoolHold() { release(); }
    bool holding() const
    {
        return QTest::qWaitFor([this] { return QThreadPool::globalInstance()->activeThreadCount() >= m_threads; }, 10000);
    }
    void release()
    {
        m_go->release(m_threads - m_released);
        m_released = m_threads;
    }

private:
    const int m_threads;
    int m_released = 0;
    std::shared_ptr<QSemaphore> m_go = std::make_shared<QSemaphore>();
};

} // namespace

Q_DECLARE_METATYPE(CloudReply)

class TestMaterialListPresenter : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    std::atomic<bool> &m_flag = UploadService::instance()->m_listUpdating;
    ListView *m_view = nullptr;
    MaterialListPresenter *m_presenter = nullptr;

    bool waitForCalls(int count)
    {
        return QTest::qWaitFor([&] { return m_view->calls.size() >= count; }, 10000);
    }

    int rowCount() { return dao().loadMap().size(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        QVERIFY(Dbmanager::instance()->init());
        VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), QStringLiteral("u1"));
    }
    void init()
    {
        m_cloud.reset();
        for (const QString &id : dao().loadMap().keys())
            dao().remove(id);
        setStoredStamp(QString());
        m_flag = false;
        m_view = new ListView;
        m_presenter = new MaterialListPresenter(m_view);
    }
    void cleanup()
    {
        delete m_presenter;
        delete m_view;
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase()
    {
        SystemConfig::setAppDirPathForTests(QString());
    }

    void fiftyRecordsBringASecondPageWithTheNumericCursor()
    {
        const QList<QJsonObject> first = records(50);
        m_cloud.on(kList, [first](const CloudRequest &request) {
            return request.param().value(QLatin1String("timestamp")).isString() ? page(first) : page({});
        });
        m_cloud.reply(kCheck, syncTime(42));
        emit m_view->httpCheckSync();
        QVERIFY(m_flag);
        QVERIFY(waitForCalls(2));
        QCOMPARE(m_view->calls, (QStringList{QStringLiteral("check 1 "), QStringLiteral("list 1 50")}));

        const QList<CloudRequest> sent = m_cloud.requests(kList);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].param().value(QLatin1String("page_size")).toInt(), 50);
        QCOMPARE(sent[0].param().value(QLatin1String("timestamp")), QJsonValue(QString()));
        QCOMPARE(sent[1].param().value(QLatin1String("timestamp")), QJsonValue(qint64(1049)));
        QCOMPARE(rowCount(), 50);
        QCOMPARE(dao().load(QStringLiteral("c7")).REMOTEID, QStringLiteral("r-c7"));
        QCOMPARE(m_view->pages, (QStringList{QStringLiteral("records"), QStringLiteral("records")}));
        QVERIFY(!m_flag);
        QTRY_COMPARE(storedStamp(), QStringLiteral("42"));
    }

    void theRecordMergeFollowsTheTable_data()
    {
        QTest::addColumn<int>("localRecycle"); // -1: no local row
        QTest::addColumn<QString>("localRemote");
        QTest::addColumn<QString>("localUpdate");
        QTest::addColumn<qint64>("cloudUpdate"); // -1: not in the cloud list
        QTest::addColumn<QString>("row");        // "UPDATETIME RECYCLE_FLAG TITLE", or "gone"
        QTest::addColumn<QString>("count");

        QTest::newRow("new cloud record inserted") << -1 << "" << "" << qint64(7) << "7 0 cloud a" << "1";
        QTest::newRow("changed record updated") << 0 << "r-a" << "5" << qint64(7) << "7 0 cloud a" << "1";
        QTest::newRow("unchanged record left alone") << 0 << "r-a" << "7" << qint64(7) << "7 0 local a" << "0";
        QTest::newRow("changed record restored from the recycle bin") << 1 << "r-a" << "5" << qint64(7) << "7 0 cloud a" << "1";
        QTest::newRow("unchanged recycled record stays there") << 1 << "r-a" << "7" << qint64(7) << "7 1 local a" << "0";
        QTest::newRow("uploaded leftover deleted") << 0 << "r-a" << "7" << qint64(-1) << "gone" << "1";
        QTest::newRow("never uploaded leftover kept") << 0 << "" << "7" << qint64(-1) << "7 0 local a" << "1";
    }
    void theRecordMergeFollowsTheTable()
    {
        QFETCH(int, localRecycle);
        QFETCH(QString, localRemote);
        QFETCH(QString, localUpdate);
        QFETCH(qint64, cloudUpdate);
        QFETCH(QString, row);
        QFETCH(QString, count);

        const QString id = QStringLiteral("a");
        if (localRecycle >= 0)
            QVERIFY(dao().insert(localRecord(id, localRemote, localUpdate, localRecycle)));
        QList<QJsonObject> cloud;
        if (cloudUpdate >= 0)
            cloud << cloudRecord(id, 1000, cloudUpdate);
        m_cloud.reply(kList, page(cloud));
        m_flag = true;
        emit m_view->httpRecordList(QString());
        QVERIFY(waitForCalls(1));
        QCOMPARE(m_view->calls, QStringList{QStringLiteral("list 1 ") + count});
        QVERIFY(!m_flag);

        const RecordEntity stored = dao().load(id);
        const QString got = stored.ID.isEmpty() ? QStringLiteral("gone")
                                                : QStringLiteral("%1 %2 %3").arg(stored.UPDATETIME).arg(stored.RECYCLE_FLAG).arg(stored.TITLE);
        QCOMPARE(got, row);
        if (!stored.ID.isEmpty() && localRecycle >= 0)
            QCOMPARE(stored.FILEPATHMIC, QStringLiteral("mic-a")); // local fields survive
        QCOMPARE(storedStamp(), QString()); // a fetch without the check stores no stamp
    }

    void aMergeOnALaterPoolThreadStillWrites()
    {
        // A merge leaves no connection behind: a later pool thread often gets a retired
        // one's id, and with it the name of that thread's connection, which is not its own.
        QThreadPool *pool = QThreadPool::globalInstance();
        const int expiry = pool->expiryTimeout();
        pool->setExpiryTimeout(20);
        const auto restore = qScopeGuard([pool, expiry] { pool->setExpiryTimeout(expiry); });
        const QStringList connections = QSqlDatabase::connectionNames();
        QList<QJsonObject> cloud;
        for (const QString &id : {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}) {
            m_view->calls.clear();
            cloud << cloudRecord(id, 1000 + cloud.size());
            m_cloud.reply(kList, page(cloud));
            m_flag = true;
            emit m_view->httpRecordList(QString());
            QVERIFY(waitForCalls(1));
            QCOMPARE(m_view->calls, QStringList{QStringLiteral("list 1 1")});
            QCOMPARE(dao().load(id).REMOTEID, QStringLiteral("r-") + id);
            QTRY_COMPARE(QSqlDatabase::connectionNames(), connections);
            // The merge's thread retires; then the pool lets its retired threads go, and the
            // next merge runs on a thread of its own.
            QTRY_COMPARE(pool->activeThreadCount(), 0);
            QTest::qWait(100);
            if (id == QLatin1String("p2"))
                pool->waitForDone();
        }
    }

    void theRecycleMergeSetsItsOwnFields_data()
    {
        QTest::addColumn<QString>("localDeleteTime"); // "-": no local row
        QTest::addColumn<QString>("expected");        // "DELETE_TIME RECYCLE_FLAG TITLE"
        QTest::newRow("new recycled record") << "-" << "300 1 cloud a";
        QTest::newRow("delete time differs: updated") << "200" << "300 1 cloud a";
        QTest::newRow("all three match: left alone") << "300" << "300 1 local a";
    }
    void theRecycleMergeSetsItsOwnFields()
    {
        QFETCH(QString, localDeleteTime);
        QFETCH(QString, expected);
        if (localDeleteTime != QLatin1String("-")) {
            RecordEntity local = localRecord(QStringLiteral("a"), QStringLiteral("r-a"), QStringLiteral("7"), 1);
            local.DELETE_TIME = localDeleteTime;
            QVERIFY(dao().insert(local));
        }
        QJsonObject record = cloudRecord(QStringLiteral("a"), 1000, 7);
        record[QStringLiteral("delete_time")] = 300;
        record[QStringLiteral("remain_time")] = 0;
        m_cloud.reply(kRecycle, page({record}));
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        emit m_view->httpRecycleList();
        QVERIFY(waitForCalls(1));
        QCOMPARE(m_view->calls, QStringList{QStringLiteral("recycle 1 1")});
        const RecordEntity stored = dao().load(QStringLiteral("a"));
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(stored.DELETE_TIME).arg(stored.RECYCLE_FLAG).arg(stored.TITLE), expected);
        if (stored.TITLE.startsWith(QLatin1String("cloud"))) {
            QVERIFY(stored.REMAIN_TIME.toLongLong() >= before);
            QVERIFY(stored.REMAIN_TIME.toLongLong() <= QDateTime::currentMSecsSinceEpoch());
        }
    }

    void everyWayOfEndingClearsTheFlag_data()
    {
        QTest::addColumn<QList<CloudReply>>("checkAndPages");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("stamp");
        const CloudReply refused = CloudReply::envelope(QStringLiteral("100001"), {}, QStringLiteral("no"));
        QTest::newRow("check refused") << QList<CloudReply>{refused} << QStringList{"check 0 no"} << "";
        QTest::newRow("check unchanged") << QList<CloudReply>{syncTime(5)} << QStringList{"check 0 "} << "5";
        QTest::newRow("check without reply") << QList<CloudReply>{broken()} << QStringList{"check 0 "} << "";
        QTest::newRow("page refused") << QList<CloudReply>{syncTime(9), refused} << QStringList{"check 1 ", "list 0 no"} << "";
        QTest::newRow("page without reply") << QList<CloudReply>{syncTime(9), broken()} << QStringList{"check 1 ", "list 0 *"} << "";
        QTest::newRow("merge done") << QList<CloudReply>{syncTime(9), page(records(3))} << QStringList{"check 1 ", "list 1 3"} << "9";
    }
    void everyWayOfEndingClearsTheFlag()
    {
        QFETCH(QList<CloudReply>, checkAndPages);
        QFETCH(QStringList, calls);
        QFETCH(QString, stamp);
        setStoredStamp(QStringLiteral("5"));
        m_cloud.reply(kCheck, checkAndPages.value(0));
        if (checkAndPages.size() > 1)
            m_cloud.reply(kList, checkAndPages.value(1));
        emit m_view->httpCheckSync();
        QVERIFY(waitForCalls(calls.size()));
        QTest::qWait(50);
        QCOMPARE(m_view->calls.size(), calls.size());
        for (int i = 0; i < calls.size(); ++i) {
            if (calls[i].endsWith(QLatin1Char('*'))) // the network layer's error text
                QVERIFY2(m_view->calls[i].size() > calls[i].size(), qPrintable(m_view->calls[i]));
            else
                QCOMPARE(m_view->calls[i], calls[i]);
        }
        QVERIFY(!m_flag);
        QTRY_COMPARE(storedStamp(), stamp.isEmpty() ? QStringLiteral("5") : stamp);
    }

    void aRefusedSecondPageChangesNoRow()
    {
        QVERIFY(dao().insert(localRecord(QStringLiteral("keep"), QStringLiteral("r-keep"), QStringLiteral("1"))));
        const QList<QJsonObject> first = records(50);
        m_cloud.on(kList, [first](const CloudRequest &request) {
            return request.param().value(QLatin1String("timestamp")).isString()
                       ? page(first)
                       : CloudReply::envelope(QStringLiteral("200002"), {}, QStringLiteral("later"));
        });
        m_cloud.reply(kCheck, syncTime(11));
        emit m_view->httpCheckSync();
        QVERIFY(waitForCalls(2));
        QCOMPARE(m_view->calls.last(), QStringLiteral("list 0 later"));
        QCOMPARE(rowCount(), 1);
        QCOMPARE(dao().load(QStringLiteral("keep")).TITLE, QStringLiteral("local keep"));
        QVERIFY(!m_flag);
        QCOMPARE(storedStamp(), QString()); // the next check fetches again
    }

    void aRepeatingPageEndsTheFetchIncomplete()
    {
        QVERIFY(dao().insert(localRecord(QStringLiteral("keep"), QStringLiteral("r-keep"), QStringLiteral("1"))));
        QList<QJsonObject> same;
        for (int i = 0; i < 50; ++i)
            same << cloudRecord(QStringLiteral("s%1").arg(i), 5000);
        m_cloud.reply(kList, page(same));
        m_cloud.reply(kCheck, syncTime(12));
        emit m_view->httpCheckSync();
        QVERIFY(waitForCalls(2));
        QTest::qWait(100);
        QCOMPARE(m_cloud.requests(kList).size(), 2);
        // the repeat is merged once; the uploaded local row stays, the list being incomplete
        QCOMPARE(m_view->calls.last(), QStringLiteral("list 1 51"));
        QCOMPARE(rowCount(), 51);
        QVERIFY(!dao().load(QStringLiteral("keep")).ID.isEmpty());
        QVERIFY(!m_flag);
        QCOMPARE(storedStamp(), QString());
    }

    void aRequestThatCannotBeSentIsAnsweredAsFailed_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("call");
        QTest::newRow("change check") << "check" << "check 0 ";
        QTest::newRow("record list") << "list" << "list 0 request not sent";
        QTest::newRow("recycle bin") << "recycle" << "recycle 0 request not sent";
    }
    // exec sends nothing and calls no callback when the URL carries no time stamp: the view
    // hears a failure all the same, on a later turn, and the list-update flag is cleared.
    void aRequestThatCannotBeSentIsAnsweredAsFailed()
    {
        QFETCH(QString, request);
        QFETCH(QString, call);
        const SystemConfig::BuiltInUrls urls = SystemConfig::builtInUrls();
        const auto restore = qScopeGuard([urls] { SystemConfig::setBuiltInUrlsForTests(urls); });
        SystemConfig::BuiltInUrls broken = urls;
        broken.api += QLatin1Char('#'); // the query goes into the fragment
        SystemConfig::setBuiltInUrlsForTests(broken);
        LogCapture log;
        m_flag = true;
        if (request == QLatin1String("check"))
            emit m_view->httpCheckSync();
        else if (request == QLatin1String("list"))
            emit m_view->httpRecordList(QString());
        else
            emit m_view->httpRecycleList();
        QVERIFY(log.contains(QStringLiteral("request not sent")));
        QVERIFY(m_view->calls.isEmpty());
        QVERIFY(waitForCalls(1));
        QTest::qWait(50);
        QCOMPARE(m_view->calls, QStringList{call});
        QCOMPARE(m_flag.load(), request == QLatin1String("recycle"));
        QCOMPARE(m_cloud.requestCount(), 0);
    }

    void theRecordRefreshAnswersWhatItSupersedesAtOnce_data()
    {
        QTest::addColumn<QString>("waiting"); // the request whose reply is held
        QTest::addColumn<QString>("answer");  // the view's answer to it
        QTest::newRow("change check") << "check" << "check 0 ";
        QTest::newRow("record page") << "list" << "list 0 ";
        QTest::newRow("recycle page") << "recycle" << "recycle 0 ";
    }
    // A request whose reply does not come is answered as failed when the user's refresh of
    // the records supersedes it; its reply, when it comes at last, is dropped: the change it
    // reports fetches nothing, its record is not stored.
    void theRecordRefreshAnswersWhatItSupersedesAtOnce()
    {
        QFETCH(QString, waiting);
        QFETCH(QString, answer);
        setStoredStamp(QStringLiteral("5"));
        QJsonObject stale = cloudRecord(QStringLiteral("stale"), 1000);
        const QString heldPath = waiting == QLatin1String("check") ? kCheck : waiting == QLatin1String("list") ? kList : kRecycle;
        auto calls = std::make_shared<std::atomic<int>>(0);
        const auto script = [stale, heldPath, calls](const QString &path) {
            return [stale, heldPath, calls, path](const CloudRequest &) {
                const bool held = path == heldPath && calls->fetch_add(1) == 0;
                const CloudReply reply = path == kCheck ? syncTime(99) : page(held ? QList<QJsonObject>{stale} : QList<QJsonObject>{});
                return held ? CloudReply::heldBackUntilReleased(reply) : reply;
            };
        };
        for (const QString &path : {kCheck, kList, kRecycle})
            m_cloud.on(path, script(path));
        if (waiting == QLatin1String("check"))
            emit m_view->httpCheckSync();
        else if (waiting == QLatin1String("list"))
            emit m_view->httpRecordList(QString());
        else
            emit m_view->httpRecycleList();
        QTRY_COMPARE(m_cloud.heldCount(), 1);

        LogCapture log;
        emit m_view->httpRecordList(QString());
        QCOMPARE(m_view->calls, QStringList{answer});
        QVERIFY(waitForCalls(2));
        QCOMPARE(m_view->calls.last(), QStringLiteral("list 1 0"));
        QVERIFY(!m_flag);
        const int listRequests = m_cloud.requests(kList).size();
        m_cloud.releaseHeld();
        // Dropped, or taken for an answer: one to the view or a fetch of its own.
        QTRY_VERIFY(log.contains(QStringLiteral("reply of a superseded request dropped")) || m_view->calls.size() > 2
                    || m_cloud.requests(kList).size() > listRequests);
        QTest::qWait(200);
        QCOMPARE(m_view->calls.size(), 2);
        QCOMPARE(m_cloud.requests(kList).size(), listRequests);
        QVERIFY(dao().load(QStringLiteral("stale")).ID.isEmpty());
        QCOMPARE(storedStamp(), QStringLiteral("5"));
        QVERIFY(!m_flag);
    }

    // A refresh while the change check's fetch still pages: the earlier fetch's pages are
    // dropped, whatever order the answers come in, so that no complete merge takes a list
    // made of two fetches' pages (which would remove the uploaded rows it lacks).
    void aRefreshSupersedesTheFetchStillPaging()
    {
        const QList<QJsonObject> cloud = records(60);
        for (const QJsonObject &record : cloud) {
            const QString id = record.value(QLatin1String("app_record_id")).toString();
            QVERIFY(dao().insert(localRecord(id, QStringLiteral("r-") + id, QStringLiteral("7"))));
        }
        // The check's first page, then the refresh's second, wait until let go.
        auto checkPage = std::make_shared<QSemaphore>();
        auto refreshPage = std::make_shared<QSemaphore>();
        auto asked = std::make_shared<std::atomic<int>>(0);
        m_cloud.on(kList, [cloud, checkPage, refreshPage, asked](const CloudRequest &request) {
            const int call = asked->fetch_add(1);
            if (call == 0)
                checkPage->acquire();
            if (call == 2)
                refreshPage->acquire();
            return request.param().value(QLatin1String("timestamp")).isString() ? page(cloud.mid(0, 50))
                                                                                  : page(cloud.mid(50));
        });
        const auto letGo = qScopeGuard([checkPage, refreshPage] {
            checkPage->release(10);
            refreshPage->release(10);
        });
        m_cloud.reply(kCheck, syncTime(21));
        emit m_view->httpCheckSync();
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kList).size(), 1, 10000);
        emit m_view->httpRecordList(QString());
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.requests(kList).size(), 3, 10000);

        // The check's page first, then the refresh's.
        checkPage->release();
        QVERIFY(waitForCalls(2));
        refreshPage->release();
        QVERIFY(waitForCalls(3));
        QTest::qWait(200);
        QCOMPARE(rowCount(), 60);
        // The check's fetch ended with a failed answer when the refresh superseded it, and
        // its page was dropped; the refresh found nothing new and nothing left over.
        QCOMPARE(m_view->calls,
                 (QStringList{QStringLiteral("check 1 "), QStringLiteral("list 0 "), QStringLiteral("list 1 0")}));
        QCOMPARE(m_cloud.requests(kList).size(), 3);
        QVERIFY(!m_flag);
    }

    void aRequestWithoutAReplyIsAnsweredAsFailedAtItsTimeOut_data()
    {
        QTest::addColumn<QString>("start");  // what the view asks: "check", "list" or "recycle"
        QTest::addColumn<int>("heldPage");   // the page whose reply does not come; 0: the check's
        QTest::addColumn<QStringList>("calls");
        const QString failed = QStringLiteral(" 0 no answer in 2000 ms");
        QTest::newRow("change check") << "check" << 0 << QStringList{"check 0 "};
        QTest::newRow("first page of the check's fetch") << "check" << 1 << QStringList{"check 1 ", "list" + failed};
        QTest::newRow("second page of a refresh") << "list" << 2 << QStringList{"list" + failed};
        QTest::newRow("recycle bin page") << "recycle" << 1 << QStringList{"recycle" + failed};
    }
    // A reply that does not come: the request is answered as failed once its time-out ran out
    // and the list-update flag is cleared; its reply, let go at last, is dropped: no merge, no
    // stamp, no further request.
    void aRequestWithoutAReplyIsAnsweredAsFailedAtItsTimeOut()
    {
        QFETCH(QString, start);
        QFETCH(int, heldPage);
        QFETCH(QStringList, calls);
        setStoredStamp(QStringLiteral("5"));
        m_presenter->setRequestTimeoutMs(2000);
        m_cloud.on(kCheck, [heldPage](const CloudRequest &) {
            return heldPage == 0 ? CloudReply::heldBackUntilReleased(syncTime(99)) : syncTime(99);
        });
        // A full first page, then three records.
        const QList<QJsonObject> first = records(50);
        const QList<QJsonObject> second = records(3, 2000);
        for (const QString &path : {kList, kRecycle}) {
            m_cloud.on(path, [first, second, heldPage](const CloudRequest &request) {
                const int number = request.param().value(QLatin1String("timestamp")).isString() ? 1 : 2;
                const CloudReply reply = page(number == 1 ? first : second);
                return number == heldPage ? CloudReply::heldBackUntilReleased(reply) : reply;
            });
        }
        LogCapture log;
        m_flag = true;
        QElapsedTimer sent;
        sent.start();
        if (start == QLatin1String("check"))
            emit m_view->httpCheckSync();
        else if (start == QLatin1String("list"))
            emit m_view->httpRecordList(QString());
        else
            emit m_view->httpRecycleList();
        QVERIFY(waitForCalls(calls.size()));
        // Never before its time: the held request went last, after the others' replies.
        QVERIFY2(sent.elapsed() >= 2000, qPrintable(QString::number(sent.elapsed())));
        QCOMPARE(m_view->calls, calls);
        QCOMPARE(m_cloud.heldCount(), 1);
        QVERIFY(log.contains(QStringLiteral("unanswered after 2000 ms: answered as failed")));
        QCOMPARE(m_flag.load(), start == QLatin1String("recycle"));

        const int requests = m_cloud.requestCount();
        m_cloud.releaseHeld();
        QTRY_COMPARE(m_cloud.heldCount(), 0);
        QTest::qWait(300);
        QCOMPARE(m_view->calls, calls);
        QCOMPARE(m_cloud.requestCount(), requests);
        QCOMPARE(rowCount(), 0);
        QCOMPARE(storedStamp(), QStringLiteral("5"));
        QCOMPARE(m_flag.load(), start == QLatin1String("recycle"));
    }

    // Checks that never come back, more of them than the network layer opens connections to
    // one host: each is answered at its time-out and lets its connection go, so that the next
    // request still reaches the cloud.
    void timedOutRequestsLeaveTheConnectionsToTheCloudFree()
    {
        constexpr int unanswered = 8;
        setStoredStamp(QStringLiteral("5"));
        auto checks = std::make_shared<std::atomic<int>>(0);
        m_cloud.on(kCheck, [checks](const CloudRequest &) {
            return checks->fetch_add(1) < unanswered ? CloudReply::noReply() : syncTime(5);
        });
        m_presenter->setRequestTimeoutMs(500);
        for (int i = 0; i < unanswered; ++i) {
            emit m_view->httpCheckSync();
            QVERIFY(waitForCalls(i + 1));
        }
        QCOMPARE(m_cloud.requests(kCheck).size(), unanswered);
        QVERIFY(!m_flag);
        LogCapture log;
        m_presenter->setRequestTimeoutMs(600000);
        emit m_view->httpCheckSync();
        QVERIFY(waitForCalls(unanswered + 1));
        QCOMPARE(m_cloud.requests(kCheck).size(), unanswered + 1);
        QVERIFY(log.contains(QStringLiteral("time check new")));
        for (const QString &call : m_view->calls)
            QCOMPARE(call, QStringLiteral("check 0 "));
        QVERIFY(!m_flag);
        m_cloud.releaseHeld();
        QTRY_COMPARE(m_cloud.heldCount(), 0);
    }

    void aListCompleteWhileItsMergeRunsIsMergedAfterIt_data()
    {
        QTest::addColumn<bool>("third"); // a third list comes while the second waits
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("the second waits") << false << QStringList{"list 1 1000", "list 1 1001"};
        QTest::newRow("a third takes the waiting one's place")
            << true << QStringList{"list 0 ", "list 1 1000", "list 1 1001"};
    }
    // Lists of the records complete while the merge of an earlier one has not ended: they are
    // merged one after the other, in the order they came, so that the newest list is the one
    // the store keeps. A list waiting for a merge that a newer one replaces is answered as
    // failed.
    void aListCompleteWhileItsMergeRunsIsMergedAfterIt()
    {
        QFETCH(bool, third);
        QFETCH(QStringList, calls);
        PoolHold hold;
        QVERIFY(hold.holding());
        // The first list: "z" and 999 others; then "z" renamed, with "m"; the newest: "z"
        // renamed again, with "w".
        QList<QJsonObject> older = records(999, 3000);
        older << cloudRecord(QStringLiteral("z"), 1000, 7);
        QJsonObject middleZ = cloudRecord(QStringLiteral("z"), 1000, 8);
        middleZ[QStringLiteral("title")] = QStringLiteral("middle z");
        QJsonObject newerZ = cloudRecord(QStringLiteral("z"), 1000, 9);
        newerZ[QStringLiteral("title")] = QStringLiteral("renamed z");
        QList<QList<QJsonObject>> lists{older};
        if (third)
            lists << QList<QJsonObject>{middleZ, cloudRecord(QStringLiteral("m"), 1001)};
        lists << QList<QJsonObject>{newerZ, cloudRecord(QStringLiteral("w"), 1001)};
        for (int i = 0; i < lists.size(); ++i) {
            m_cloud.reply(kList, page(lists.at(i)));
            emit m_view->httpRecordList(QString());
            QTRY_COMPARE_WITH_TIMEOUT(m_view->pages.size(), i + 1, 10000);
        }
        QCOMPARE(m_view->calls, calls.mid(0, third ? 1 : 0));
        hold.release();
        QVERIFY(waitForCalls(calls.size()));
        QTest::qWait(100);
        QCOMPARE(m_view->calls, calls);
        QCOMPARE(dao().load(QStringLiteral("z")).TITLE, QStringLiteral("renamed z"));
        QCOMPARE(dao().loadMap().keys(), (QStringList{QStringLiteral("w"), QStringLiteral("z")}));
    }

    // The presenter ends while the merge of a list runs and another list waits for it: the
    // end waits for the running merge, which reports to no one, and the waiting list is
    // dropped.
    void theEndWaitsForTheRunningMergeAndDropsTheWaitingOne()
    {
        PoolHold hold;
        QVERIFY(hold.holding());
        QList<QJsonObject> older = records(999, 3000);
        older << cloudRecord(QStringLiteral("z"), 1000, 7);
        for (const QList<QJsonObject> &list : {older, QList<QJsonObject>{cloudRecord(QStringLiteral("w"), 1001)}}) {
            m_cloud.reply(kList, page(list));
            emit m_view->httpRecordList(QString());
            const int pages = m_view->pages.size();
            QTRY_COMPARE_WITH_TIMEOUT(m_view->pages.size(), pages + 1, 10000);
        }
        LogCapture log;
        hold.release();
        delete m_presenter;
        m_presenter = nullptr;
        QVERIFY(log.contains(QStringLiteral("its merge waited for the one running")));
        QCOMPARE(rowCount(), 1000);
        QCOMPARE(dao().load(QStringLiteral("z")).TITLE, QStringLiteral("cloud z"));
        QVERIFY(dao().load(QStringLiteral("w")).ID.isEmpty());
        QTest::qWait(100);
        QVERIFY(m_view->calls.isEmpty());
    }

    // A refresh after the first page of a fetch came, its second still out: the refresh asks
    // from the first page again, and its list alone is merged, so that a record the cloud no
    // longer lists is not kept from the earlier fetch's page.
    void aRefreshAfterAPageCameFetchesFromTheFirstPage()
    {
        auto asked = std::make_shared<std::atomic<int>>(0);
        m_cloud.on(kList, [asked](const CloudRequest &request) {
            const int call = asked->fetch_add(1);
            const bool first = request.param().value(QLatin1String("timestamp")).isString();
            if (call == 0)
                return page(records(50));
            if (call == 1)
                return CloudReply::heldBackUntilReleased(page({}));
            // Since the first fetch, "c0" left the cloud.
            return first ? page(records(50).mid(1)) : page({});
        });
        emit m_view->httpRecordList(QString());
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        emit m_view->httpRecordList(QString());
        QVERIFY(waitForCalls(2));
        QCOMPARE(m_view->calls, (QStringList{QStringLiteral("list 0 "), QStringLiteral("list 1 49")}));
        const QList<CloudRequest> sent = m_cloud.requests(kList);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[2].param().value(QLatin1String("timestamp")), QJsonValue(QString()));
        QCOMPARE(rowCount(), 49);
        QVERIFY(dao().load(QStringLiteral("c0")).ID.isEmpty());
        // The earlier fetch's second page, let go, is dropped here, not in a later case.
        LogCapture log;
        m_cloud.releaseHeld();
        QTRY_VERIFY(log.contains(QStringLiteral("cloud record reply of a superseded request dropped")));
        QCOMPARE(m_view->calls.size(), 2);
    }

    void aReplyAfterThePresentersEndClearsTheFlag_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("change check") << "check";
        QTest::newRow("record page") << "list";
    }
    // The presenter ends while a request of the record list waits: its reply, when it comes,
    // still clears the list-update flag, so that the uploads do not wait for the next list.
    void aReplyAfterThePresentersEndClearsTheFlag()
    {
        QFETCH(QString, request);
        m_cloud.reply(kCheck, CloudReply::heldBackUntilReleased(syncTime(99)));
        m_cloud.reply(kList, CloudReply::heldBackUntilReleased(page(records(3))));
        m_flag = true;
        if (request == QLatin1String("check"))
            emit m_view->httpCheckSync();
        else
            emit m_view->httpRecordList(QString());
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        delete m_presenter;
        m_presenter = nullptr;
        QVERIFY(m_flag);
        m_cloud.releaseHeld();
        QTRY_VERIFY(!m_flag);
        QCOMPARE(rowCount(), 0);
        QVERIFY(m_view->calls.isEmpty());
    }

    void unusableRecordIdsAreSkipped_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("path") << "../../x";
        QTest::newRow("space") << "a b";
        QTest::newRow("empty") << "";
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a'));
        QTest::newRow("markup") << "<b>";
    }
    void unusableRecordIdsAreSkipped()
    {
        QFETCH(QString, id);
        LogCapture log;
        m_cloud.reply(kList, page({cloudRecord(id, 1), cloudRecord(QString(64, QLatin1Char('b')), 2),
                                   cloudRecord(QStringLiteral("ok_1-2"), 3)}));
        emit m_view->httpRecordList(QString());
        QVERIFY(waitForCalls(1));
        QCOMPARE(m_view->calls, QStringList{QStringLiteral("list 1 2")});
        QCOMPARE(dao().loadMap().keys(), (QStringList{QString(64, QLatin1Char('b')), QStringLiteral("ok_1-2")}));
        QVERIFY(log.contains(QStringLiteral("unusable app_record_id")));
    }

    void theRecycleBinReportsItsFailures()
    {
        m_cloud.reply(kRecycle, CloudReply::envelope(QStringLiteral("100001"), {}, QStringLiteral("no")));
        emit m_view->httpRecycleList();
        QVERIFY(waitForCalls(1));
        m_cloud.reply(kRecycle, broken());
        emit m_view->httpRecycleList();
        QVERIFY(waitForCalls(2));
        QCOMPARE(m_view->calls[0], QStringLiteral("recycle 0 no"));
        QVERIFY(m_view->calls[1].startsWith(QLatin1String("recycle 0 ")) && m_view->calls[1].size() > 10);
    }

    void aSignInReachesTheView()
    {
        QCoreApplication::postEvent(m_presenter, new LoginEvent);
        QVERIFY(waitForCalls(1));
        QCOMPARE(m_view->calls, QStringList{QStringLiteral("login")});
    }
};

NERBO_TEST_MAIN(TestMaterialListPresenter)
#include "tst_materiallistpresenter.moc"
