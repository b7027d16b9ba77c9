// The live transcript of the recording page fed the way the program feeds it: audio reports of
// the dongle go through the process-wide recording manager and its real engine to the scripted
// speech service, whose phrases come back as rows; translations come from the live service.

#include "cloud/entity/config/LanguageListEntiy.h"
#include "cloud/entity/config/MoreLanguageInfo.h"
#include "config/ConfigModel.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "recording/RecordManager.h"
#include "recording/net/WebEngineManager.h"
#include "store/db/Dbmanager.h"
#include "store/db/SentenceDAO.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/living/TestLiveShareServer.h"
#include "support/net/AnsweringEcho.h"
#include "support/net/SettableNetworkStatus.h"
#include "support/recording/ToneFrames.h"
#include "support/speech/TestSpeechService.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/TranscriptFontSubstitutes.h"
#include "ui/ClickWidget.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/WheelListWidget.h"
#include "ui/recording/RecordingLabel.h"
#include "ui/recording/RecordingView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <memory>

using E = EquipmentNamespace;

namespace {

const QString kTranscriptSpeechKey = QStringLiteral("transcript-speech-key-5512");
const QString kTranscriptLiveToken = QStringLiteral("transcript-live-token-3d07");
constexpr int kTranscriptWaitMs = 10000;
// One dongle audio frame becomes this many bytes of 16 kHz 16-bit audio.
constexpr qint64 kTranscriptFrameBytes = 640;

// Each session hears two phrases of three frames each: the first with two interims (after
// frames 1 and 2), the second with one (in frame 5); each final with its third frame.
SpeechScript transcriptSpeechScript()
{
    SpeechScript script;
    SpeechPhrase first;
    first.fromByte = 0;
    first.toByte = 3 * kTranscriptFrameBytes;
    first.interims << QStringLiteral("Good") << QStringLiteral("Good morning");
    first.text = QStringLiteral("Good morning.");
    first.language = QStringLiteral("en-US");
    first.speaker = QStringLiteral("Guest-1");
    SpeechPhrase second;
    second.fromByte = 3 * kTranscriptFrameBytes;
    second.toByte = 6 * kTranscriptFrameBytes;
    second.interims << QStringLiteral("How");
    second.text = QStringLiteral("How are you?");
    second.language = QStringLiteral("en-US");
    second.speaker = QStringLiteral("Guest-1");
    script.phrases << first << second;
    return script;
}

QString transcriptBlue(const QString &text)
{
    return QStringLiteral("<span style='color:#086DE6;font-weight: 500;font-size: 15px;line-height: 24px;'>") + text +
           QStringLiteral("</span>");
}

QString transcriptLabel(const QString &text)
{
    return QStringLiteral("<span style='color:#555555;'>") + text + QStringLiteral("</span>");
}

} // namespace

// One frame of a side; the case ends when its session did not get it.
#define FEED(mic)                                                                                                      \
    do {                                                                                                               \
        feed(mic);                                                                                                     \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

class TestRecordingTranscriptSpeech : public QObject
{
    Q_OBJECT

private:
    TestCloud m_cloud;
    std::unique_ptr<TestSpeechService> m_speech;
    std::unique_ptr<TestLiveShareServer> m_live;
    QPointer<RecordingView> m_view;
    // The dongle frames fed so far, per side.
    int m_micFrames = 0;
    int m_farFrames = 0;

    RecordManager *manager() { return RecordManager::instance(); }
    VorxModel *model() { return VorxManager::instance()->vorxModel(); }
    RecordingLabel *top(int n) { return m_view->findChild<RecordingLabel *>(QStringLiteral("top_%1").arg(n)); }
    RecordingLabel *bottom(int n) { return m_view->findChild<RecordingLabel *>(QStringLiteral("bottom_%1").arg(n)); }
    int rows() { return m_view->transcriptList()->count(); }

    void startRecording(E::RecordStatus status, int sessions)
    {
        const int before = m_speech->sessions().size();
        m_view = new RecordingView;
        m_view->load();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
        // a call is recorded while one is going on, here without the warning tone first
        model()->setCalling(status == E::RS_CALL);
        model()->setRecordStatus(status, true);
        QTRY_VERIFY_WITH_TIMEOUT(manager()->isRecording(), kTranscriptWaitMs);
        QVERIFY(m_speech->waitForSessions(before + sessions, kTranscriptWaitMs));
        m_micFrames = 0;
        m_farFrames = 0;
    }

    // Feeds one frame of a side and waits until its session has it all.
    void feed(bool mic)
    {
        int &fed = mic ? m_micFrames : m_farFrames;
        for (const QByteArray &frame : ToneFrames::encode(1, mic ? 440 : 660, 8000))
            model()->paraResult(SimDongleReadOut::audioReport(mic, frame));
        ++fed;
        const qint64 wanted = fed * kTranscriptFrameBytes;
        QVERIFY(m_speech->waitFor(
            [wanted](const QList<SpeechSession> &sessions) {
                for (const SpeechSession &session : sessions)
                    if (!session.closed && session.bytes == wanted)
                        return true;
                return false;
            },
            kTranscriptWaitMs));
    }

    // Selects characters of a row's label and releases; in the menu that opens, presses its
    // left (mark) or right (copy) entry. False when no menu opened.
    bool chooseInMenu(int row, int start, int length, const char *entry)
    {
        bool opened = false;
        QTimer::singleShot(0, m_view, [&] {
            QMenu *menu = m_view->openMenu();
            if (!menu)
                return;
            opened = true;
            ClickWidget *choice = menu->findChild<ClickWidget *>(QLatin1String(entry));
            QTest::mousePress(choice, Qt::LeftButton, Qt::NoModifier, QPoint(choice->width() / 2, choice->height() / 2));
        });
        RecordingLabel *label = top(row);
        QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(label->width() / 2, label->height() / 2));
        label->setSelection(start, length);
        QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        return opened;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            qputenv("PULSE_SERVER",
                    QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-sound-server");
        TestCertificates::trustInThisProcess();
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({QStringLiteral("127.0.0.1")}, true);
        QVERIFY(Dbmanager::instance()->init());
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(1) << 40; });
        SystemConfig::setRecordAutoStartAsr(true);
        SystemConfig::setRecordRoleAuto(false);
        SystemConfig::setPlaytipEnable(false);
        UserManager::instance()->setToken(kTranscriptLiveToken);
        UserManager::instance()->setUserName(QStringLiteral("Ann"));

        m_speech.reset(new TestSpeechService);
        QVERIFY(m_speech->start());
        m_speech->setKey(kTranscriptSpeechKey);
        m_speech->setScript(transcriptSpeechScript());
        const QJsonObject engine{
            {"transfer_engine",
             QJsonObject{{"config", QJsonObject{{"key", m_speech->url()}, {"secret", kTranscriptSpeechKey}}}}},
            {"transfer_time", 600},
            {"language_mapping", QJsonObject{{"en", "en-US"}, {"th", "th-TH"}}},
            {"target_languages", QJsonArray{"en-US"}}};
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/pull/engine"), CloudReply::envelope("000000", engine));

        m_live.reset(new TestLiveShareServer(kTranscriptLiveToken));
        QVERIFY(m_live->isListening());
        SystemConfig::BuiltInUrls urls = SystemConfig::builtInUrls();
        urls.transWs = m_live->url();
        SystemConfig::setBuiltInUrlsForTests(urls);
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserWsDomain),
                                          QString());
        auto monitor = std::make_unique<WebEngineManager>(std::make_unique<SettableNetworkStatus>(),
                                                          std::make_unique<AnsweringEcho>());
        monitor->setHosts({QStringLiteral("127.0.0.1")});
        monitor->setIntervals(100, 50);
        manager()->setWebEngineManagerForTesting(std::move(monitor));

        // The recognition language the manager starts with.
        MoreLanguageInfo english;
        english.en = QStringLiteral("en-US");
        english.lang = QStringLiteral("en-US");
        QFile cache(SystemConfig::cachePath() + QStringLiteral("asr_curr_lang.tsn"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        cache.write(QJsonDocument(QJsonArray{english.toJson()}).toJson());
        cache.close();
        ConfigModel::instance()->setRecordLanguages({english});
        // The resource fonts as the program registers them at start-up.
        Q_INIT_RESOURCE(fonts);
        for (const QString &path : {QStringLiteral("://font/Resources/font/MiSansArabic-Normal.ttf"),
                                    QStringLiteral("://font/Resources/font/MiSansThai-Normal.ttf"),
                                    QStringLiteral("://font/Resources/font/en.ttf"),
                                    QStringLiteral("://font/Resources/font/ja.ttf")})
            QFontDatabase::addApplicationFont(path);
        registerTranscriptFontSubstitutes();
        // The earbuds are connected: both sides of a call come from the dongle's reports.
        model()->setStatus(E::OPENED);
        model()->setStatus(E::SPP_CONNECTED);
    }

    void init()
    {
        m_speech->setScript(transcriptSpeechScript());
    }

    void cleanup()
    {
        ConfigModel::instance()->setTranslateLanguage(LanguageListEntiy());
        model()->setMusicStatus(false);
        delete m_view.data();
        if (manager()->isRecording())
            manager()->Stop(false);
        model()->setRecordStatus(E::RS_IDLE, false);
        QTest::qWait(100);
        QVERIFY(m_cloud.settle());
    }

    void cleanupTestCase()
    {
        m_live.reset();
        m_speech.reset();
        CloudUrlPolicy::resetForTesting();
    }

    // A call: the own voice's phrase grows in place in blue, turns plain once final, the far
    // end's phrase follows in a row of its own, then the own voice again.
    void aCallsScriptedPhrasesBecomeRowsInOrder()
    {
        startRecording(E::RS_CALL, 2);
        if (QTest::currentTestFailed())
            return;
        const QString own = transcriptLabel(UserManager::instance()->selfSpeakerName().toHtmlEscaped());
        const QString far = transcriptLabel(QStringLiteral("Counterpart:"));
        QCOMPARE(rows(), 0);

        FEED(true);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, kTranscriptWaitMs);
        QTRY_COMPARE(top(0)->text(), own + transcriptBlue(QStringLiteral("Good")));
        QCOMPARE(m_view->inProgressParagraphs(), QSet<int>{0});
        QVERIFY(!manager()->micSentenceInProgress().isEmpty());
        QVERIFY(manager()->speakerSentenceInProgress().isEmpty());

        FEED(true);
        QTRY_COMPARE(top(0)->text(), own + transcriptBlue(QStringLiteral("Good morning")));
        QCOMPARE(rows(), 1);
        const QImage growing = WidgetGrab::grab(m_view->transcriptList(), QStringLiteral("speech-in-progress"));
        QVERIFY(WidgetGrab::hasContent(growing));

        FEED(true);
        QTRY_COMPARE(top(0)->text(), own + QStringLiteral("Good morning."));
        QCOMPARE(rows(), 1);
        QVERIFY(m_view->inProgressParagraphs().isEmpty());
        QVERIFY(manager()->micSentenceInProgress().isEmpty());

        // The far end speaks: its own row, its own in-progress text.
        FEED(false);
        QTRY_COMPARE(rows(), 2);
        QTRY_COMPARE(top(1)->text(), far + transcriptBlue(QStringLiteral("Good")));
        QCOMPARE(m_view->inProgressParagraphs(), QSet<int>{1});
        QVERIFY(!manager()->speakerSentenceInProgress().isEmpty());
        FEED(false);
        FEED(false);
        QTRY_COMPARE(top(1)->text(), far + QStringLiteral("Good morning."));
        QVERIFY(m_view->inProgressParagraphs().isEmpty());

        // The own voice again, after the far end: a third row (the interim comes half-way).
        FEED(true);
        QTest::qWait(100);
        QCOMPARE(rows(), 2);
        FEED(true);
        QTRY_COMPARE(rows(), 3);
        QTRY_COMPARE(top(2)->text(), own + transcriptBlue(QStringLiteral("How")));
        FEED(true);
        QTRY_COMPARE(top(2)->text(), own + QStringLiteral("How are you?"));
        QCOMPARE(top(0)->text(), own + QStringLiteral("Good morning."));
        QCOMPARE(top(1)->text(), far + QStringLiteral("Good morning."));
        QCOMPARE(m_view->prefixLength(1), QStringLiteral("Counterpart:").size());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view->transcriptList(), QStringLiteral("speech-rows"))));
    }

    void labelsFollowTheTypeAndSeparation_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("sessions");
        QTest::addColumn<bool>("roleAuto");
        QTest::addColumn<bool>("mic");
        QTest::addColumn<QString>("kind"); // counterpart, role, none
        QTest::newRow("call, far end, separated") << int(E::RS_CALL) << 2 << true << false << "role";
        QTest::newRow("scene") << int(E::RS_SCENE) << 1 << false << true << "none";
        QTest::newRow("scene, separated") << int(E::RS_SCENE) << 1 << true << true << "role";
        QTest::newRow("captions") << int(E::RS_CAPTION) << 1 << false << false << "none";
        QTest::newRow("captions, separated") << int(E::RS_CAPTION) << 1 << true << false << "role";
    }
    void labelsFollowTheTypeAndSeparation()
    {
        QFETCH(int, status);
        QFETCH(int, sessions);
        QFETCH(bool, roleAuto);
        QFETCH(bool, mic);
        QFETCH(QString, kind);
        SystemConfig::setRecordRoleAuto(roleAuto);
        // captions take what the earbuds play
        model()->setMusicStatus(status == E::RS_CAPTION);
        startRecording(E::RecordStatus(status), sessions);
        SystemConfig::setRecordRoleAuto(false);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 3; ++i)
            FEED(mic);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 1, kTranscriptWaitMs);
        QTRY_VERIFY(top(0)->text().endsWith(QStringLiteral("Good morning.")));
        const SentenceEntity *first = manager()->paragraphs()->at(0).at(0);
        QString expected;
        if (kind == QLatin1String("role")) {
            QVERIFY(!first->ROLENAME.isEmpty());
            expected = first->ROLENAME + QLatin1Char(':');
        }
        QCOMPARE(top(0)->text(), transcriptLabel(expected.toHtmlEscaped()) + QStringLiteral("Good morning."));
        QCOMPARE(m_view->prefixLength(0), expected.size());
    }

    // The service's language code, mapped back by the engine configuration, picks the row's
    // family once the row is rendered again: the Thai face for Thai.
    void aThaiPhraseAsksForTheThaiFamily()
    {
        SpeechScript script = transcriptSpeechScript();
        script.phrases[0].interims.clear();
        script.phrases[0].text = QStringLiteral("สวัสดีครับ");
        script.phrases[1].interims = QStringList{QStringLiteral("ขอบคุณ")};
        for (SpeechPhrase &phrase : script.phrases)
            phrase.language = QStringLiteral("th-TH");
        m_speech->setScript(script);
        startRecording(E::RS_SCENE, 1);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 5; ++i)
            FEED(true);
        QTRY_VERIFY(top(0) && top(0)->text().contains(transcriptBlue(QStringLiteral("ขอบคุณ"))));
        QCOMPARE(manager()->paragraphs()->at(0).last()->SRCLANGUAGE, QStringLiteral("th"));
        QCOMPARE(top(0)->font().family(), QStringLiteral("MiSans Thai Normal"));
        QCOMPARE(QFontInfo(top(0)->font()).family(), QStringLiteral("Noto Sans Thai"));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view->transcriptList(), QStringLiteral("speech-thai"))));
    }

    // A mark on a recognised phrase of a call shows orange and is in the sentence's stored row
    // once the recording ended, after the states of the phrase the writer held. The row a side
    // last recognised in stays closed to selections, so the own voice speaks again after the
    // far end first.
    void aMarkOnARecognisedPhraseLandsInTheStore()
    {
        startRecording(E::RS_CALL, 2);
        if (QTest::currentTestFailed())
            return;
        const QString own = transcriptLabel(UserManager::instance()->selfSpeakerName().toHtmlEscaped());
        for (int i = 0; i < 3; ++i)
            FEED(true);
        for (int i = 0; i < 3; ++i)
            FEED(false);
        FEED(true);
        FEED(true);
        QTRY_COMPARE(rows(), 3);
        QCOMPARE(top(0)->text(), own + QStringLiteral("Good morning."));
        const QString rowId = manager()->paragraphs()->at(0).at(0)->ID;
        const int prefix = m_view->prefixLength(0);
        QCOMPARE(prefix, UserManager::instance()->selfSpeakerName().size());

        QVERIFY(chooseInMenu(0, prefix + 5, 7, "menu-left")); // "morning"
        QCOMPARE(top(0)->text(), own + QStringLiteral("Good ")
                                     + QStringLiteral("<span style='color:#FF5924;'>morning</span>") + QStringLiteral("."));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view->transcriptList(), QStringLiteral("speech-mark"))));

        // enough audio for the recording to be kept
        for (const QByteArray &frame : ToneFrames::encode(120, 440, 8000))
            model()->paraResult(SimDongleReadOut::audioReport(true, frame));
        manager()->Stop(false);
        model()->setRecordStatus(E::RS_IDLE, false);
        QTRY_VERIFY(!manager()->isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(
            SentenceEntity::markListText(Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false).load(rowId).marks),
            QStringLiteral("[{\"begin_index\":5,\"end_index\":11}]"), 5000);
    }

    // Markup in what the service recognised shows as text, and a copy of a part of it takes
    // exactly the characters shown. Phrases without interims leave no row in progress, and a
    // final of 180 characters or more begins a row of its own.
    void aRecognisedPhraseWithMarkupShowsLiterallyAndCopies()
    {
        const QString tail = QString(190, QLatin1Char('z'));
        SpeechScript script = transcriptSpeechScript();
        script.phrases[0].interims.clear();
        script.phrases[0].text = QStringLiteral("<b>a & b</b>");
        script.phrases[1].interims.clear();
        script.phrases[1].text = tail;
        m_speech->setScript(script);
        startRecording(E::RS_SCENE, 1);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 6; ++i)
            FEED(true);
        QTRY_COMPARE(rows(), 2);
        QCOMPARE(top(0)->text(), transcriptLabel(QString()) + QStringLiteral("&lt;b&gt;a &amp; b&lt;/b&gt;"));
        QTRY_COMPARE(top(1)->text(), transcriptLabel(QString()) + tail);

        QApplication::clipboard()->clear();
        QVERIFY(chooseInMenu(0, 3, 5, "menu-right"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a & b"));
        QVERIFY(Toast::instance()->dialog());
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Copied"));
        // a mark of the same characters lands on them in the sentence's own text
        QVERIFY(chooseInMenu(0, 3, 5, "menu-left"));
        QCOMPARE(SentenceEntity::markListText(manager()->paragraphs()->at(0).at(0)->marks),
                 QStringLiteral("[{\"begin_index\":3,\"end_index\":7}]"));
        QCOMPARE(top(0)->text(),
                 transcriptLabel(QString()) + QStringLiteral("&lt;b&gt;<span style='color:#FF5924;'>a &amp; b</span>&lt;/b&gt;"));
    }

    // The translation the live service sends for a sentence shows below it as plain text;
    // an empty one hides the label at the next rendering.
    void theLiveServicesTranslationShowsBelowItsSentence()
    {
        startRecording(E::RS_SCENE, 1);
        if (QTest::currentTestFailed())
            return;
        LanguageListEntiy german;
        german.key = QStringLiteral("de");
        ConfigModel::instance()->setTranslateLanguage(german);
        QTRY_VERIFY_WITH_TIMEOUT(!m_live->allMessages(2).isEmpty(), kTranscriptWaitMs);

        for (int i = 0; i < 3; ++i)
            FEED(true);
        QTRY_COMPARE_WITH_TIMEOUT(top(0) ? top(0)->text() : QString(), transcriptLabel(QString()) + QStringLiteral("Good morning."),
                                  kTranscriptWaitMs);
        QVERIFY(bottom(0)->isHidden());
        // the sentence went to the service for translation
        QTRY_VERIFY_WITH_TIMEOUT(!m_live->allMessages(3).isEmpty(), kTranscriptWaitMs);
        const QString sentenceId = manager()->paragraphs()->at(0).at(0)->SENTENCEID;
        bool sent = false;
        for (const QJsonObject &message : m_live->allMessages(3))
            sent = sent || message.value(QStringLiteral("param")).toObject().value(QStringLiteral("sentence_id")).toString() == sentenceId;
        QVERIFY(sent);

        QVERIFY(m_live->sendTranslation(manager()->recordId(), sentenceId, QStringLiteral("Guten <b>Morgen</b>."),
                                        QStringLiteral("de"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(!bottom(0)->isHidden(), kTranscriptWaitMs);
        QCOMPARE(bottom(0)->text(), QStringLiteral("Guten <b>Morgen</b>."));
        QCOMPARE(bottom(0)->textFormat(), Qt::PlainText);
        QCOMPARE(rows(), 1);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view->transcriptList(), QStringLiteral("speech-translation"))));

        // An empty final translation hides the label once the next result renders the row.
        QVERIFY(m_live->sendTranslation(manager()->recordId(), sentenceId, QString(), QStringLiteral("de"), 1));
        QTRY_COMPARE_WITH_TIMEOUT(manager()->paragraphs()->at(0).at(0)->TRANSLATION, QString(), kTranscriptWaitMs);
        QVERIFY(!bottom(0)->isHidden());
        FEED(true);
        FEED(true);
        QTRY_VERIFY(bottom(0)->isHidden());
    }
};

NERBO_UI_TEST_MAIN(TestRecordingTranscriptSpeech)
#include "tst_recordingtranscriptspeech.moc"
