#include "cloud/entity/config/MoreLanguageInfo.h"
#include "config/ConfigModel.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "recording/RecordManager.h"
#include "store/db/Dbmanager.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/SimDongleReadOut.h"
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

const QString kSpeechPageKey = QStringLiteral("page-speech-key-2931");

} // namespace

// The live recording page while the process-wide recording manager transcribes with its real
// engine against the scripted speech service: a recognition the service breaks off shows on
// the waveform with the manager's own text.
class TestRecordingViewSpeech : public QObject
{
    Q_OBJECT

private:
    TestCloud m_cloud;
    std::unique_ptr<TestSpeechService> m_speech;
    QPointer<RecordingView> m_view;

    RecordManager *manager() { return RecordManager::instance(); }
    VorxModel *model() { return VorxManager::instance()->vorxModel(); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            qputenv("PULSE_SERVER",
                    QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-sound-server");
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        QVERIFY(Dbmanager::instance()->init());
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(1) << 40; });
        SystemConfig::setRecordAutoStartAsr(true);
        SystemConfig::setRecordRoleAuto(false);
        m_speech.reset(new TestSpeechService);
        QVERIFY(m_speech->start());
        m_speech->setKey(kSpeechPageKey);

        // The recognition language the manager starts with.
        MoreLanguageInfo english;
        english.en = QStringLiteral("en-US");
        english.lang = QStringLiteral("en-US");
        QFile cache(SystemConfig::cachePath() + QStringLiteral("asr_curr_lang.tsn"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        cache.write(QJsonDocument(QJsonArray{english.toJson()}).toJson());
        cache.close();
        ConfigModel::instance()->setRecordLanguages({english});
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void cleanupTestCase()
    {
        delete m_view.data();
        if (manager()->isRecording())
            manager()->Stop(false);
        model()->setRecordStatus(E::RS_IDLE, false);
        m_cloud.releaseHeld();
        QTest::qWait(200);
        m_speech.reset();
        CloudUrlPolicy::resetForTesting();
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
        const QJsonObject engine{
            {"transfer_engine", QJsonObject{{"config", QJsonObject{{"key", m_speech->url()}, {"secret", kSpeechPageKey}}}}},
            {"transfer_time", 600},
            {"target_languages", QJsonArray{"en-US"}}};
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/pull/engine"), CloudReply::envelope("000000", engine));

        QList<int> reported;
        connect(manager(), &RecordManager::sg_EngineState, this,
                [&reported](RecordManager::RecordingErrorType type, const QString &text) {
                    if (!text.isEmpty())
                        reported << int(type);
                });
        m_view = new RecordingView;
        m_view->load();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
        model()->setRecordStatus(E::RS_SCENE, true);
        QTRY_VERIFY(manager()->isRecording());
        QVERIFY(m_speech->waitForSessions(1, 10000));
        QVERIFY(!m_view->warningPill()->isVisible());

        for (const QByteArray &frame : ToneFrames::encode(8, 440, 8000))
            model()->paraResult(SimDongleReadOut::audioReport(true, frame));
        QTRY_VERIFY_WITH_TIMEOUT(m_view->warningPill()->isVisible(), 10000);
        QVERIFY(m_speech->waitForSessions(2, 10000));
        // The engine's report, not the network's.
        QTRY_VERIFY(reported.contains(int(RecordManager::REC_ERR_ENGINE)));
        QVERIFY(!reported.contains(int(RecordManager::REC_ERR_NETWORK)));
        QCOMPARE(m_view->warningText()->text(), QStringLiteral("Poor network. Transcription will be affected"));
        QVERIFY(m_view->findChild<QWidget *>(QStringLiteral("wave-container"))->styleSheet().contains(
            QStringLiteral("1px solid #DF3B3B")));
        QCOMPARE(m_view->painter()->playLineColor(), QColor(QStringLiteral("#F63C00")));
        QVERIFY(!m_view->transcriptionHealthy());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view.data(), QStringLiteral("engine-dropped"))));
        // The recording goes on.
        QVERIFY(manager()->isRecording());
        disconnect(manager(), &RecordManager::sg_EngineState, this, nullptr);
    }
};

NERBO_UI_TEST_MAIN(TestRecordingViewSpeech)
#include "tst_recordingviewspeech.moc"
