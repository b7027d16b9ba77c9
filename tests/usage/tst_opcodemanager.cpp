/*
 * Checks how usage events are stored in the local database and uploaded in batches, against a test
 * cloud and a gate whose answers the tests set. The manager is a single instance shared by all
 * tests, so init() lets a running upload end and then resets cloud, gate and table. A typical test
 * adds numbered events, waits for the request, and compares the ids in it with the rows left in
 * the database.
 */
#include "usage/OpcodeManager.h"
#include "usage/UsageUploadGate.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <QJsonArray>
#include <QJsonDocument>

// Test data of the failure cases; declared before the test class uses it.
Q_DECLARE_METATYPE(CloudReply)

namespace {

const QString kUpload = QStringLiteral("clientbizservice/user/log/upload");

// The default values let uploads through, so assigning Gate() opens it again. A test closes it by
// changing one field; the manager holds the address of the object, so the change takes effect
// without another setUploadGate().
class Gate : public UsageUploadGate
{
public:
    // -1 means that nothing is being recorded; 0 already counts as a recording, as the busy rows
    // below show.
    int record = -1;
    bool listBusy = false;
    bool idle = true;
    int recordType() const override { return record; }
    bool listUpdating() const override { return listBusy; }
    bool uploadIdle() const override { return idle; }
};

OpCodeDAO dao()
{
    return Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false);
}

// Changes the stored user id and nothing else; no login request is made. Events added afterwards
// belong to the new user.
void signIn(const QString &userId)
{
    VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), userId);
}

// Keeps the order of the request. A body without log_data gives an empty list, so the size checks
// fail instead of crashing.
QStringList sentIds(const CloudRequest &request)
{
    QStringList ids;
    for (const QJsonValue &v : request.param().value(QLatin1String("log_data")).toArray())
        ids << v.toObject().value(QLatin1String("event_id")).toString();
    return ids;
}

} // namespace

class TestOpcodeManager : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    Gate m_gate;
    OpcodeManager *m = nullptr;

    // The number is padded to four digits: addEvents(3, 10) adds K0010, K0011 and K0012. Passing
    // first keeps the ids distinct when a test adds events in several steps.
    void addEvents(int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i)
            m->addEvent(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    void waitForUploadEnd() { QTRY_VERIFY_WITH_TIMEOUT(!m->uploading(), 5000); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        m = OpcodeManager::instance();
        signIn(QStringLiteral("u1"));
    }
    // The gate is a member of this test object, so the manager must drop its pointer before the
    // object goes away.
    void cleanupTestCase() { OpcodeManager::setUploadGate(nullptr); }
    void init()
    {
        // This wait comes first because a test such as busyGateHoldsEvents can return while its
        // upload is still running; its end would otherwise fall into the next test's rows and
        // replies.
        waitForUploadEnd();
        m_cloud.reset();
        // Success is the default reply; tests that need a failure or a delay replace it.
        m_cloud.reply(kUpload, CloudReply::envelope(QStringLiteral("000000")));
        m_gate = Gate();
        dao().removeAll();
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void valueText_data()
    {
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QString>("expected");
        // Without parameters the stored value is an empty string, not an empty JSON object.
        QTest::newRow("none") << QStringList() << QString();
        // The pairs are a flat list of key, value, key, value. Here b comes first, but the QMap
        // sorts by key, so a leads in the text.
        QTest::newRow("sorted by key") << QStringList{"b", "2", "a", "1"} << QStringLiteral("{\"a\":\"1\",\"b\":\"2\"}");
        QTest::newRow("quote and backslash") << QStringList{"mode", "say \"hi\"\\"}
                                             << QStringLiteral("{\"mode\":\"say \\\"hi\\\"\\\\\"}");
        QTest::newRow("chinese kept as text") << QStringList{"mode", QStringLiteral("降噪开")}
                                              << QStringLiteral("{\"mode\":\"降噪开\"}");
    }
    void valueText()
    {
        QFETCH(QStringList, pairs);
        QFETCH(QString, expected);
        QMap<QString, QString> params;
        for (int i = 0; i + 1 < pairs.size(); i += 2)
            params.insert(pairs[i], pairs[i + 1]);
        m_gate.idle = false; // store only
        m->addEvent(QStringLiteral("K0012"), params);
        const QList<OpCodeEntity> rows = dao().loadAll();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].EVENTID, QStringLiteral("K0012"));
        QCOMPARE(rows[0].EVENTVALUE, expected);
        QCOMPARE(rows[0].USERID, QStringLiteral("u1"));
        // The timestamp is stored as text in milliseconds since the epoch; it may differ from now
        // by less than a minute.
        const qint64 ts = rows[0].EVENTTS.toLongLong();
        QVERIFY(qAbs(QDateTime::currentMSecsSinceEpoch() - ts) < 60000);
    }

    // Nine events stay local and the tenth, K0009, triggers one request carrying all ten, oldest
    // first.
    void tenthEventSendsAllTen()
    {
        addEvents(9);
        // Gives a request sent too early the time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(m_cloud.requestCount(), 0);
        QVERIFY(!m->uploading());
        addEvents(1, 9);
        QVERIFY(m_cloud.waitForRequests(1));
        const CloudRequest request = m_cloud.requests(kUpload).value(0);
        QCOMPARE(sentIds(request).size(), 10);
        QCOMPARE(sentIds(request).first(), QStringLiteral("K0000"));
        const QJsonObject item = request.param().value(QLatin1String("log_data")).toArray().at(0).toObject();
        // keys() returns the names sorted, so this compares the exact set of fields and not their
        // order in the body.
        QCOMPARE(item.keys(), (QStringList{"event_id", "event_ts", "event_value"}));
        QCOMPARE(item.value(QLatin1String("event_value")), QJsonValue(QString()));
        waitForUploadEnd();
        QCOMPARE(dao().loadAll().size(), 0);
    }

    // Each row closes the gate through a single condition, so each one is shown to be enough to
    // hold the events.
    void busyGateHoldsEvents_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("listBusy");
        QTest::addColumn<bool>("idle");
        QTest::newRow("recording") << 0 << false << true;
        QTest::newRow("list updating") << -1 << true << true;
        QTest::newRow("uploads busy") << -1 << false << false;
    }
    void busyGateHoldsEvents()
    {
        QFETCH(int, record);
        QFETCH(bool, listBusy);
        QFETCH(bool, idle);
        m_gate.record = record;
        m_gate.listBusy = listBusy;
        m_gate.idle = idle;
        // Twelve is past the threshold of ten, so only the gate can be what keeps them back.
        addEvents(12);
        QTest::qWait(50);
        QCOMPARE(m_cloud.requestCount(), 0);
        QCOMPARE(dao().loadAll().size(), 12);
        m_gate = Gate();
        // Opening the gate notifies nobody; the next event makes the manager look again, and it
        // sends the 12 held ones plus itself, 13 in all.
        addEvents(1, 12);
        QVERIFY(m_cloud.waitForRequests(1));
        QCOMPARE(sentIds(m_cloud.requests(kUpload).value(0)).size(), 13);
    }

    void eventsDuringUploadStayOut()
    {
        // The request stays unanswered, which keeps the manager in its uploading state while three
        // more events arrive.
        m_cloud.reply(kUpload, CloudReply::noReply());
        addEvents(10);
        QVERIFY(m_cloud.waitForRequests(1));
        QVERIFY(m->uploading());
        addEvents(3, 10);
        QTest::qWait(50);
        // Still one request: the 13 stored rows are past the threshold, but no second upload
        // starts while the first is running.
        QCOMPARE(m_cloud.requestCount(), 1);
        QCOMPARE(sentIds(m_cloud.requests(kUpload).value(0)).size(), 10);
        m_cloud.releaseHeld();
        waitForUploadEnd();
        QCOMPARE(dao().loadAll().size(), 13); // the reply was a failure
    }

    void successfulUploadRemovesOnlyWhatItSent()
    {
        m_cloud.reply(kUpload, CloudReply::heldBackUntilReleased(CloudReply::envelope(QStringLiteral("000000"))));
        addEvents(10);
        QVERIFY(m_cloud.waitForRequests(1));
        // The reply must already be held at the server, otherwise releaseHeld() could come too
        // early and have nothing to release.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, 5000);
        // These rows are written between sending and success. Emptying the whole table on success
        // would lose them, so the removal has to go by what was sent.
        addEvents(3, 10);
        m_cloud.releaseHeld();
        waitForUploadEnd();
        QCOMPARE(sentIds(m_cloud.requests(kUpload).value(0)).size(), 10);
        QStringList left;
        for (const OpCodeEntity &event : dao().loadAll())
            left << event.EVENTID;
        QCOMPARE(left, (QStringList{"K0010", "K0011", "K0012"}));
    }

    void failedUploadKeepsRowsAndRetries_data()
    {
        QTest::addColumn<CloudReply>("failure");
        // One failure is a normal reply with a code other than 000000, the other an HTTP error;
        // both must keep the rows.
        QTest::newRow("refused") << CloudReply::envelope(QStringLiteral("100001"));
        QTest::newRow("server error") << CloudReply::httpStatus(500);
    }
    void failedUploadKeepsRowsAndRetries()
    {
        QFETCH(CloudReply, failure);
        m_cloud.reply(kUpload, failure);
        addEvents(10);
        QVERIFY(m_cloud.waitForRequests(1));
        waitForUploadEnd();
        QCOMPARE(dao().loadAll().size(), 10);

        m_cloud.reply(kUpload, CloudReply::envelope(QStringLiteral("000000")));
        // Ten rows are still waiting, so a single new event is enough to send again, now with 10 +
        // 1 = 11 events.
        addEvents(1, 10);
        QVERIFY(m_cloud.waitForRequests(2));
        QCOMPARE(sentIds(m_cloud.requests(kUpload).value(1)).size(), 11);
        waitForUploadEnd();
        QCOMPARE(dao().loadAll().size(), 0);
    }

    void otherUsersEventsAreNotSent()
    {
        signIn(QStringLiteral("u2"));
        // The closed gate keeps u2's five events, K0000 to K0004, in the table while the user
        // changes.
        m_gate.idle = false;
        addEvents(5);
        signIn(QStringLiteral("u1"));
        m_gate.idle = true;
        addEvents(10, 5);
        QVERIFY(m_cloud.waitForRequests(1));
        const QStringList ids = sentIds(m_cloud.requests(kUpload).value(0));
        // The table holds 15 rows now, but only u1's ten, K0005 to K0014, may go out.
        QCOMPARE(ids.size(), 10);
        QVERIFY(!ids.contains(QStringLiteral("K0000")));
        waitForUploadEnd();
        // u2's rows must have survived u1's upload. They are removed while u2 is signed in, and u1
        // is restored because the other tests expect that user.
        signIn(QStringLiteral("u2"));
        QCOMPARE(dao().loadAll().size(), 5);
        dao().removeAll();
        signIn(QStringLiteral("u1"));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
NERBO_TEST_MAIN(TestOpcodeManager)
#include "tst_opcodemanager.moc"
