#include "recording/RecordingFixture.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "device/equipment/EquipmentNamespace.h"
#include "recording/engine/LivingEngine.h"
#include "recording/net/WebEngineManager.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <QJsonArray>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtConcurrent>

using E = EquipmentNamespace;

namespace {

const QString kEngine = QStringLiteral("clientbizservice/base/config/pull/engine");
const QString kPoorNetwork = QStringLiteral("Poor network. Transcription will be affected");
constexpr int kWaitMs = 10000;

// The monitor's signals come from a pool thread.
void emitFromPool(WebEngineManager *monitor, bool connectState, bool value)
{
    // Waiting for the job makes sure the signal was emitted, not that it was handled: an automatic
    // connection to an object of the test's thread is queued and needs the event loop, which is
    // why the tests poll afterwards.
    QtConcurrent::run([monitor, connectState, value] {
        if (connectState)
            emit monitor->sg_netConnectState(value);
        else
            emit monitor->sg_netFluctuate(value);
    }).waitForFinished();
}

} // namespace

// The recording manager's reactions to its network monitor, on the simulated dongle and
// the test cloud.
class TestRecordNetwork : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    std::unique_ptr<Dbmanager> m_db;
    std::unique_ptr<RecordingFixture> m_fixture;
    QStringList m_states;

    RecordManager &manager() { return m_fixture->manager(); }

    void openCall()
    {
        m_fixture->model().setRecordStatus(E::RS_CALL, false);
        manager().start(0);
        QVERIFY(manager().isRecording());
        TransferConfigEngine config = manager().engineConfig();
        // The recovery test looks for this language in the request to the cloud, which shows that
        // the recording's own configuration is sent.
        config.languages = QStringList{QStringLiteral("en-US")};
        manager().setEngineConfig(config);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        SystemConfig::setRecordAutoStartAsr(false);
    }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }
    void init()
    {
        m_cloud.reset();
        // A configuration without a key builds no engine.
        m_cloud.reply(kEngine, CloudReply::envelope(QStringLiteral("000000")));
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        m_fixture.reset(new RecordingFixture);
        WebEngineManager *monitor = manager().webEngineManager();
        QVERIFY(monitor);
        monitor->setHosts({QStringLiteral("127.0.0.1")});
        // 100 ms between cycles on a good network and 50 ms on a bad one.
        monitor->setIntervals(100, 50);
        m_states.clear();
        connect(&manager(), &RecordManager::sg_EngineState, this,
                [this](RecordManager::RecordingErrorType type, const QString &text) {
                    // The type's number, a colon and the text: a loss becomes 1: followed by
                    // kPoorNetwork, a recovery 1: with nothing after it.
                    m_states << QStringLiteral("%1:%2").arg(int(type)).arg(text);
                });
    }
    void cleanup()
    {
        // The fixture's destructor stops a recording that still runs, so it goes while the
        // database is open. The cloud is settled last, when the recording manager is gone.
        m_fixture.reset();
        StoreFixture::closeDatabase(m_db);
        QVERIFY(m_cloud.settle());
    }

    void monitorSignalsBecomeNetworkStates_data()
    {
        // connectState picks the signal, sg_netConnectState or sg_netFluctuate, and value is its
        // argument. The two have opposite senses: a fluctuation of true and a connection of false
        // both give the poor network text, and their opposites clear it.
        QTest::addColumn<bool>("connectState");
        QTest::addColumn<bool>("value");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("line");
        QTest::newRow("fluctuation") << false << true << "1:" + kPoorNetwork << "webenginemanager fluc=1";
        QTest::newRow("fluctuation over") << false << false << "1:" << "webenginemanager fluc=0";
        QTest::newRow("lost") << true << false << "1:" + kPoorNetwork << "webenginemanager conn=0";
        QTest::newRow("back") << true << true << "1:" << "webenginemanager conn=1";
    }
    void monitorSignalsBecomeNetworkStates()
    {
        QFETCH(bool, connectState);
        QFETCH(bool, value);
        QFETCH(QString, state);
        QFETCH(QString, line);
        openCall();
        // Capturing starts once the call is open, so the line found below belongs to the signal
        // and not to the start of the recording.
        LogCapture log;
        emitFromPool(manager().webEngineManager(), connectState, value);
        QTRY_COMPARE_WITH_TIMEOUT(m_states, QStringList{state}, kWaitMs);
        QVERIFY(log.contains(line));
        // A fluctuation leaves the engines running.
        if (!connectState) {
            QCOMPARE(m_fixture->micEngine.closes, 0);
            QCOMPARE(m_fixture->speakerEngine.closes, 0);
        }
    }

    void aLossClosesTheEnginesAndTheRecoveryAsksOnce_data()
    {
        // requests is the number of configuration requests after the recovery: one for both
        // engines together as for a single one, and none if there was no engine to bring back.
        QTest::addColumn<bool>("mic");
        QTest::addColumn<bool>("speaker");
        QTest::addColumn<int>("requests");
        QTest::newRow("both engines") << true << true << 1;
        QTest::newRow("speaker only") << false << true << 1;
        QTest::newRow("microphone only") << true << false << 1;
        QTest::newRow("no engine") << false << false << 0;
    }
    void aLossClosesTheEnginesAndTheRecoveryAsksOnce()
    {
        QFETCH(bool, mic);
        QFETCH(bool, speaker);
        QFETCH(int, requests);
        openCall();
        // A null pointer stands for an engine the recording does not have. The fixture's fake
        // still exists, so its close count can be checked to stay 0.
        manager().setEnginesForTesting(mic ? &m_fixture->micEngine : nullptr,
                                       speaker ? &m_fixture->speakerEngine : nullptr);
        WebEngineManager *monitor = manager().webEngineManager();

        emitFromPool(monitor, true, false);
        QTRY_COMPARE_WITH_TIMEOUT(m_states.size(), 1, kWaitMs);
        QCOMPARE(m_fixture->micEngine.closes, mic ? 1 : 0);
        QCOMPARE(m_fixture->speakerEngine.closes, speaker ? 1 : 0);
        // The loss closes an engine but keeps it marked as wanted. The recovery asks for a
        // configuration in just the rows where a mark is set.
        QCOMPARE(manager().micEngineWanted(), mic);
        QCOMPARE(manager().speakerEngineWanted(), speaker);
        // Nothing is asked of the cloud while the network is away.
        QCOMPARE(m_cloud.requests(kEngine).size(), 0);

        LogCapture log;
        emitFromPool(monitor, true, true);
        QTRY_COMPARE_WITH_TIMEOUT(m_states.size(), 2, kWaitMs);
        QCOMPARE(m_states.last(), QStringLiteral("1:"));
        if (requests > 0)
            QVERIFY(m_cloud.waitForRequests(requests));
        // A second, unwanted request gets 200 ms to turn up before the count is taken. In the row
        // without engines this is the only wait for one.
        QTest::qWait(200);
        const QList<CloudRequest> sent = m_cloud.requests(kEngine);
        QCOMPARE(sent.size(), requests);
        QCOMPARE(log.contains(QStringLiteral("webenginemanager transfer")), requests > 0);
        if (requests > 0) {
            QCOMPARE(sent.first().param().value(QStringLiteral("languages")).toArray(),
                     QJsonArray{QStringLiteral("en-US")});
            QCOMPARE(sent.first().param().value(QStringLiteral("record_type")).toInt(), 0);
        }
        // Engines are not closed again by the recovery.
        QCOMPARE(m_fixture->micEngine.closes, mic ? 1 : 0);
        QCOMPARE(m_fixture->speakerEngine.closes, speaker ? 1 : 0);
        QVERIFY(!log.contains(QStringLiteral("webenginemanager living")));
    }

    void theRecoveryReopensOnlyAnUnconnectedLiveShare_data()
    {
        // connections counts the sockets accepted over the whole test, hence 1 in both rows:
        // either the recovery opens the first one, or the one opened beforehand stays the only
        // one.
        QTest::addColumn<bool>("connectedBefore");
        QTest::addColumn<int>("connections");
        QTest::newRow("unconnected") << false << 1;
        QTest::newRow("still connected") << true << 1;
    }
    void theRecoveryReopensOnlyAnUnconnectedLiveShare()
    {
        QFETCH(bool, connectedBefore);
        QFETCH(int, connections);
        QWebSocketServer server(QStringLiteral("live"), QWebSocketServer::NonSecureMode);
        // Port 0 lets the system choose a free port, which goes into the address below.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int accepted = 0;
        connect(&server, &QWebSocketServer::newConnection, this, [&server, &accepted] {
            while (QWebSocket *socket = server.nextPendingConnection()) {
                socket->setParent(&server);
                ++accepted;
            }
        });
        // Puts the built-in addresses back on every way out, also when a failed check returns
        // early, so that later tests do not get the address of a server that is gone.
        struct Restore
        {
            SystemConfig::BuiltInUrls urls = SystemConfig::builtInUrls();
            ~Restore() { SystemConfig::setBuiltInUrlsForTests(urls); }
        } restore;
        SystemConfig::BuiltInUrls urls = restore.urls;
        urls.transWs = QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.serverPort());
        SystemConfig::setBuiltInUrlsForTests(urls);

        openCall();
        auto *living = new LivingEngine;
        manager().setLivingEngineForTesting(living);
        if (connectedBefore) {
            // Both ends are awaited, the engine's and the server's, so that a socket counted later
            // can only come from the recovery.
            living->connectUrl(urls.transWs);
            QTRY_VERIFY_WITH_TIMEOUT(living->isConnected(), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(accepted, 1, kWaitMs);
        }
        LogCapture log;
        emitFromPool(manager().webEngineManager(), true, true);
        QTRY_COMPARE_WITH_TIMEOUT(m_states.size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(accepted, connections, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(living->isConnected(), kWaitMs);
        // Time for a surplus connection to arrive before the final count.
        QTest::qWait(200);
        QCOMPARE(accepted, connections);
        QCOMPARE(log.contains(QStringLiteral("webenginemanager living")), !connectedBefore);
    }

    void theFirstEngineConnectionStartsTheMonitorAndStopEndsIt()
    {
        openCall();
        WebEngineManager *monitor = manager().webEngineManager();
        QCOMPARE(monitor->netState(), int(WebEngineManager::Unknown));
        LogCapture log;
        manager().onEngineConnect();
        // A second connection within the same recording must not start the monitor again; the
        // single startNetCheck line counted below shows it.
        manager().onEngineConnect();
        QTRY_VERIFY_WITH_TIMEOUT(monitor->netState() != WebEngineManager::Unknown, 10000);
        QCOMPARE(log.messages().filter(QStringLiteral("startNetCheck")).size(), 1);

        manager().Stop(false);
        QVERIFY(log.contains(QStringLiteral("stoptNetCheck")));
        // The stop is only a request to the loop on its pool thread. Its end shows when the state
        // is Unknown again, so this is polled.
        QTRY_COMPARE_WITH_TIMEOUT(monitor->netState(), int(WebEngineManager::Unknown), 10000);
    }
};

NERBO_TEST_MAIN(TestRecordNetwork)
#include "tst_recordnetwork.moc"
