/*
 * Runs the recording page with the manager's real recognition engine against a local speech
 * service, and checks when the poor-network warning appears. The cloud's engine reply leads the
 * manager to that service, and starting a recording opens a speech session without further action.
 * One test has the service break a session off; the other, run for two kinds of host, swaps in a
 * network monitor whose echo is refused. Both record the manager's engine reports, because the
 * warning's text alone does not tell an engine fault from a network fault. The speech service is
 * shared by the tests and keeps its sessions from one to the next.
 */
#include "cloud/entity/config/MoreLanguageInfo.h"
#include "config/ConfigModel.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "platform/net/HandshakeProbe.h"
#include "recording/RecordManager.h"
#include "recording/net/WebEngineManager.h"
#include "store/db/Dbmanager.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/net/LoopbackPorts.h"
#include "support/net/RefusedEcho.h"
#include "support/net/SettableNetworkStatus.h"
#include "support/recording/ToneFrames.h"
#include "support/speech/TestSpeechService.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/recording/RecordingPainter.h"
#include "ui/recording/RecordingView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>

using E = EquipmentNamespace;

namespace {

// Set on the speech service and sent as the secret in the cloud's reply, so the engine presents
// the key that the service expects.
const QString kSpeechPageKey = QStringLiteral("page-speech-key-2931");
const QString kPoorNetwork = QStringLiteral("Poor network. Transcription will be affected");

// The lines of the log that contain that text.
int linesWith(const LogCapture &log, const QString &text)
{
    // Counts messages, not occurrences: a message holding the text twice adds one.
    int lines = 0;
    for (const QString &message : log.messages())
        lines += message.contains(text) ? 1 : 0;
    return lines;
}

// The engine states the recording manager reports with a text, while this lives: gone with
// the function on every path, though the recording's end still reports.
class EngineReports
{
public:
    explicit EngineReports(RecordManager *manager)
    {
        // The receiver is the connection's context object, so Qt drops the connection when it is
        // destroyed and the lambda cannot run on a dead object.
        QObject::connect(manager, &RecordManager::sg_EngineState, &m_receiver,
                         [this](RecordManager::RecordingErrorType type, const QString &text) {
                             // Reports without a text are left out, so the list holds only states
                             // that carry a message.
                             if (!text.isEmpty())
                                 types << int(type);
                         });
    }
    QList<int> types;

private:
    // Declared after the list and therefore destroyed before it: the connection is gone while the
    // list still exists.
    QObject m_receiver;
};

} // namespace

// The live recording page while the process-wide recording manager transcribes with its real
// engine against the scripted speech service: a recognition the service breaks off shows on
// the waveform with the manager's own text, and so does a network its monitor finds lost,
// also where the system refuses this user an echo socket.
class TestRecordingViewSpeech : public QObject
{
    Q_OBJECT

private:
    TestCloud m_cloud;
    std::unique_ptr<TestSpeechService> m_speech;
    QPointer<RecordingView> m_view;

    RecordManager *manager() { return RecordManager::instance(); }
    VorxModel *model() { return VorxManager::instance()->vorxModel(); }

    // The service's address travels in the field named key. The 600 in transfer_time leaves quota
    // for recognition. Needs m_speech, and must be called before the recording starts so that the
    // manager finds this reply.
    void replyWithTheSpeechService()
    {
        const QJsonObject engine{
            {"transfer_engine", QJsonObject{{"config", QJsonObject{{"key", m_speech->url()}, {"secret", kSpeechPageKey}}}}},
            {"transfer_time", 600},
            {"target_languages", QJsonArray{"en-US"}}};
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/pull/engine"), CloudReply::envelope("000000", engine));
    }

private slots:
    void initTestCase()
    {
        // Sends sound-server clients to a socket path under the test's own root instead of the
        // desktop's server. A value set from outside is kept.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            qputenv("PULSE_SERVER",
                    QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-sound-server");
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        QVERIFY(Dbmanager::instance()->init());
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(1) << 40; });
        // With this on, starting the recording is enough to open a speech session; the tests never
        // ask for one themselves.
        SystemConfig::setRecordAutoStartAsr(true);
        SystemConfig::setRecordRoleAuto(false);
        m_speech.reset(new TestSpeechService);
        QVERIFY(m_speech->start());
        m_speech->setKey(kSpeechPageKey);

        // The recognition language the manager starts with.
        MoreLanguageInfo english;
        english.en = QStringLiteral("en-US");
        english.lang = QStringLiteral("en-US");
        // Written as an array with one language, the same one that goes to ConfigModel below, so
        // the two sources agree.
        QFile cache(SystemConfig::cachePath() + QStringLiteral("asr_curr_lang.tsn"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        cache.write(QJsonDocument(QJsonArray{english.toJson()}).toJson());
        // Closing flushes the data, so a later reader finds the whole array.
        cache.close();
        ConfigModel::instance()->setRecordLanguages({english});
    }
    void cleanupTestCase()
    {
        // Repeats the steps of cleanup; after a normal run the pointer is null and nothing is
        // recording, so both steps do nothing.
        delete m_view.data();
        if (manager()->isRecording())
            manager()->Stop(false);
        model()->setRecordStatus(E::RS_IDLE, false);
        m_cloud.releaseHeld();
        // Lets pending events run while the speech service still exists; it is destroyed just
        // after.
        QTest::qWait(200);
        m_speech.reset();
        CloudUrlPolicy::resetForTesting();
    }

    void cleanup()
    {
        delete m_view.data();
        if (manager()->isRecording())
            manager()->Stop(false);
        model()->setRecordStatus(E::RS_IDLE, false);
        // The manager may end the recording later than the status change, and the next test or
        // data row must not start on the old one.
        QTRY_VERIFY(!manager()->isRecording());
        QVERIFY(m_cloud.settle());
    }

    void aRecognitionTheServiceBreaksOffShowsThePill()
    {
        // The first session breaks off before a result; the engine opens again after its back-off,
        // and the service holds the new connection without starting a session, so the drop stays shown.
        m_speech->setScriptChooser([](const SpeechSession &session) {
            SpeechScript script;
            if (session.id == QLatin1String("session-1"))
                script.dropAtBytes = 1280;
            else
                script.silent = true;
            return script;
        });
        replyWithTheSpeechService();

        // Listening starts before the recording, so that no early report is missed.
        const EngineReports reported(manager());
        m_view = new RecordingView;
        m_view->load();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
        model()->setRecordStatus(E::RS_SCENE, true);
        QTRY_VERIFY(manager()->isRecording());
        // The session must exist before audio is sent, since the drop is counted in bytes that the
        // service receives.
        QVERIFY(m_speech->waitForSessions(1, 10000));
        // Shows that the warning seen later comes from the drop, not from the start of the
        // recording.
        QVERIFY(!m_view->warningPill()->isVisible());

        // The tone enters as device reports through the model, so the audio passes through the
        // report handling before it reaches the engine.
        for (const QByteArray &frame : ToneFrames::encode(8, 440, 8000))
            model()->paraResult(SimDongleReadOut::audioReport(true, frame));
        QTRY_VERIFY_WITH_TIMEOUT(m_view->warningPill()->isVisible(), 10000);
        // A second session shows that the engine did connect again while the warning stays.
        QVERIFY(m_speech->waitForSessions(2, 10000));
        // The engine's report, not the network's.
        QTRY_VERIFY(reported.types.contains(int(RecordManager::REC_ERR_ENGINE)));
        // Both kinds of fault can show the same sentence, so only the reported type tells which
        // one raised it.
        QVERIFY(!reported.types.contains(int(RecordManager::REC_ERR_NETWORK)));
        QCOMPARE(m_view->warningText()->text(), QStringLiteral("Poor network. Transcription will be affected"));
        QVERIFY(m_view->findChild<QWidget *>(QStringLiteral("wave-container"))->styleSheet().contains(
            QStringLiteral("1px solid #DF3B3B")));
        QCOMPARE(m_view->painter()->playLineColor(), QColor(QStringLiteral("#F63C00")));
        QVERIFY(!m_view->transcriptionHealthy());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view.data(), QStringLiteral("engine-dropped"))));
        // The recording goes on.
        QVERIFY(manager()->isRecording());
    }

    // Qt Test runs the test of the same name once for each row here, with init and cleanup steps
    // around each run.
    void theNetworkWarningFollowsTheHandshakesWhereTheEchoIsRefused_data()
    {
        QTest::addColumn<bool>("hostAnswers");
        // A reset is still an answer: it proves the host can be reached, so no warning is due.
        QTest::newRow("the host resets the handshakes") << true;
        QTest::newRow("the host a black hole") << false;
    }
    void theNetworkWarningFollowsTheHandshakesWhereTheEchoIsRefused()
    {
        QFETCH(bool, hostAnswers);
        // Both are made in either row and live until the function returns, so the chosen port
        // keeps its behaviour while the monitor probes it.
        LoopbackPorts::Closed closed;
        LoopbackPorts::BlackHole blackHole;
        const quint16 port = hostAnswers ? closed.port() : blackHole.port();
        QVERIFY(port != 0);
        // The refused echo leaves the handshake probe as the monitor's way to measure, aimed at
        // the chosen port.
        auto monitor = std::make_unique<WebEngineManager>(std::make_unique<SettableNetworkStatus>(),
                                                          std::make_unique<RefusedEcho>(),
                                                          std::make_unique<HandshakeProbe>(port));
        monitor->setHosts({QStringLiteral("127.0.0.1")});
        monitor->setIntervals(200, 100);
        monitor->setEchoTimeout(300);
        manager()->setWebEngineManagerForTesting(std::move(monitor));
        // Puts a default monitor back on every way out, including the early return of a failed
        // QVERIFY, since the manager outlives this test. Declared after the ports, it is destroyed
        // before them, so the probing monitor is replaced while they still exist.
        struct Restore
        {
            RecordManager *manager;
            ~Restore() { manager->setWebEngineManagerForTesting(std::make_unique<WebEngineManager>()); }
        } restore{manager()};

        // Replaces the chooser that an earlier test may have left, so that sessions here are not
        // dropped or silent.
        m_speech->setScriptChooser([](const SpeechSession &) { return SpeechScript(); });
        replyWithTheSpeechService();
        const EngineReports reported(manager());
        // Opened before the recording starts, because the line about the choice of probe is
        // expected just once and would be missed later.
        LogCapture log;
        m_view = new RecordingView;
        m_view->load();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
        // Sessions from earlier runs still count, so the wait is relative: with 2 already there,
        // it waits for 3.
        const int sessions = m_speech->sessions().size();
        model()->setRecordStatus(E::RS_SCENE, true);
        QTRY_VERIFY(manager()->isRecording());
        QVERIFY(m_speech->waitForSessions(sessions + 1, 10000));

        // Belongs to the manager and is valid until the restore step replaces the monitor.
        WebEngineManager *watching = manager()->webEngineManager();
        if (hostAnswers) {
            // Two cycles of answered handshakes, and the page as the monitor left it.
            QTRY_VERIFY_WITH_TIMEOUT(linesWith(log, QStringLiteral("handshake delay=")) >= 2 * WebEngineManager::ProbeCount,
                                     10000);
            // Checked after the handshake lines were counted, so the state rests on real
            // measurements, and the absence of a warning below means something.
            QTRY_COMPARE(watching->netState(), int(WebEngineManager::Connected));
            QVERIFY(!m_view->warningPill()->isVisible());
            QVERIFY(!reported.types.contains(int(RecordManager::REC_ERR_NETWORK)));
            QVERIFY(!log.contains(QStringLiteral("webenginemanager fluc=1")));
        } else {
            // The visible pill is the signal; the report and the log lines must be there by then,
            // so they are checked without a wait.
            QTRY_VERIFY_WITH_TIMEOUT(m_view->warningPill()->isVisible(), 10000);
            QCOMPARE(m_view->warningText()->text(), kPoorNetwork);
            QVERIFY(reported.types.contains(int(RecordManager::REC_ERR_NETWORK)));
            // The port in the line ties the timeout to the black hole made for this row.
            QVERIFY(log.contains(QStringLiteral("handshake timeout port=%1").arg(port)));
            QVERIFY(log.contains(QStringLiteral("webenginemanager fluc=1")));
            QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view.data(), QStringLiteral("handshakes-lost"))));
        }
        // Exactly one line in either row: the choice of the handshake probe is logged once, not in
        // each cycle.
        QCOMPARE(linesWith(log, QStringLiteral("network probe: TCP handshake with port %1").arg(port)), 1);
        QCOMPARE(watching->probe(), WebEngineManager::Probe::Handshake);
        // The recording goes on either way.
        QVERIFY(manager()->isRecording());
    }
};

NERBO_UI_TEST_MAIN(TestRecordingViewSpeech)
#include "tst_recordingviewspeech.moc"
