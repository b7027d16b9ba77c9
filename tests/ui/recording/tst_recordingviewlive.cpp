/*
 * Runs the live recording page against a local cloud, a local live-share service and a network
 * flag that the tests flip, and checks what the user would see. initTestCase points the
 * process-wide settings and the recording manager at these once. init then starts a recording and
 * opens a new page on it before a test, and cleanup closes both. The tests act on the page, the
 * server's replies or the network flag, then wait for the dialog, toast, notice or warning that
 * should follow. Server, cloud and manager are shared between tests, so their order of setup
 * matters.
 */
#include "config/ConfigModel.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "recording/RecordManager.h"
#include "recording/living/LivingConstants.h"
#include "recording/net/WebEngineManager.h"
#include "store/db/Dbmanager.h"
#include "support/cloud/TestCloud.h"
#include "support/living/TestLiveShareServer.h"
#include "support/net/AnsweringEcho.h"
#include "support/net/SettableNetworkStatus.h"
#include "support/ui/QrCodeReader.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickWidget.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/recording/RecordLiveShareDialog.h"
#include "ui/recording/RecordLiveShareQrCodeDialog.h"
#include "ui/recording/RecordingPainter.h"
#include "ui/recording/RecordingView.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>

#include <atomic>
#include <memory>

using E = EquipmentNamespace;

namespace {

// Given to both the server and the signed-in user, so that the two sides agree on it.
const QString kLiveToken = QStringLiteral("page-live-token-7c21");
// An upper bound: the waits that use it end as soon as their condition holds.
constexpr int kLiveWaitMs = 10000;

// Sends a press without a release, at the widget's centre, so it works only on widgets that react
// to the press itself. The event is delivered before this returns, which lets a caller check the
// outcome on the next line.
void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
}

// The logic ids of the frames the service received, in order.
QList<int> receivedIds(const TestLiveShareServer &server)
{
    QList<int> ids;
    // A frame that is not a JSON object, or has no whole-number logic_id, gives -1, so the list
    // keeps one entry for each frame.
    for (const QString &frame : server.allFrames())
        ids << QJsonDocument::fromJson(frame.toUtf8()).object().value(QStringLiteral("logic_id")).toInt(-1);
    return ids;
}

// The share-link requests among them; heartbeats and the live-share batches that follow a
// link come on their own timers and say nothing about asking for a link.
QList<int> shareRequests(const TestLiveShareServer &server)
{
    QList<int> ids;
    // The entries kept are all the same id, so comparing two of these lists amounts to comparing
    // how many requests had arrived.
    for (int id : receivedIds(server))
        if (id == LivingConstantsNamespace::EPSocketEngineShareLink)
            ids << id;
    return ids;
}

} // namespace

// The live recording page with the process-wide recording manager talking to the live-share
// service and watching a scripted network: sharing by link, the dead link and its renewal,
// a failed share, and the network's health on the waveform.
class TestRecordingViewLive : public QObject
{
    Q_OBJECT

private:
    TestCloud m_cloud;
    std::unique_ptr<TestLiveShareServer> m_server;
    // Shared with the network status inside the monitor, which the process-wide manager owns and
    // may keep longer than this object lives.
    std::shared_ptr<std::atomic<bool>> m_networkUp = std::make_shared<std::atomic<bool>>(true);
    // Becomes null when the page is deleted, so cleanup may delete through it even if init stopped
    // before it built a page.
    QPointer<RecordingView> m_view;

    RecordManager *manager() { return RecordManager::instance(); }
    VorxModel *model() { return VorxManager::instance()->vorxModel(); }
    ClickWidget *live() { return m_view->findChild<ClickWidget *>(QStringLiteral("live")); }

private slots:
    void initTestCase()
    {
        TestCertificates::trustInThisProcess();
        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({QStringLiteral("127.0.0.1")}, true);
        SystemConfig::setRecordAutoStartAsr(false);
        UserManager::instance()->setToken(kLiveToken);
        QVERIFY(Dbmanager::instance()->init());
        // A fixed answer of 2^40 bytes, so the outcome does not depend on the disk of the machine.
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(1) << 40; });
        // Six times kLiveWaitMs, so a toast cannot time out while a test is still waiting for it.
        Toast::instance()->setDuration(60000);
        m_server.reset(new TestLiveShareServer(kLiveToken));
        QVERIFY(m_server->isListening());
        // Changes one address in a copy of the set and writes the whole set back, so the others
        // keep their values. The server must already be listening, as its address is read here.
        SystemConfig::BuiltInUrls urls = SystemConfig::builtInUrls();
        urls.transWs = m_server->url();
        SystemConfig::setBuiltInUrlsForTests(urls);
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserWsDomain),
                                          QString());
        auto monitor = std::make_unique<WebEngineManager>(std::make_unique<SettableNetworkStatus>(m_networkUp),
                                                          std::make_unique<AnsweringEcho>());
        monitor->setHosts({QStringLiteral("127.0.0.1")});
        // Short intervals let the monitor notice a flipped flag well within kLiveWaitMs.
        monitor->setIntervals(100, 50);
        manager()->setWebEngineManagerForTesting(std::move(monitor));
        manager()->setLivingReconnectDelays(50, 200);
    }

    // Network and share link are put back first, because a test that fails midway can leave the
    // network down or its own link on the server. The recording starts before the page is built,
    // so the page opens on one already running.
    void init()
    {
        m_cloud.reset();
        *m_networkUp = true;
        m_server->setShareLink(QStringLiteral("https://share.nerbo.invalid/s/first"), QStringLiteral("1357"));
        model()->setRecordStatus(E::RS_SCENE, true);
        QTRY_VERIFY(manager()->isRecording());
        // A recognition language, so that the page offers sharing.
        MoreLanguageInfo english;
        ConfigModel::instance()->setRecordLanguages({english});
        // The page has no parent to delete it; cleanup does that.
        m_view = new RecordingView;
        m_view->load();
        m_view->show();
        // A child widget reports itself visible only while its window is shown, and the tests rely
        // on that.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.data()));
    }

    void cleanup()
    {
        // The page goes before the recording stops, so it takes no part in the recording's end.
        delete m_view.data();
        if (manager()->isRecording())
            manager()->Stop(false);
        // Back to idle, so that the next init sets a status that differs from the current one.
        model()->setRecordStatus(E::RS_IDLE, false);
        QTest::qWait(50);
        QVERIFY(m_cloud.settle());
    }

    void cleanupTestCase()
    {
        m_server.reset();
        CloudUrlPolicy::resetForTesting();
    }

    void theServicesLinkIsSharedOnceAndRenewedWhenItDies()
    {
        // Fetched once and used for both links, so the test also relies on the page keeping one
        // dialog object.
        RecordLiveShareDialog *dialog = m_view->liveShareDialog();
        QVERIFY(live()->isVisible());
        press(live());
        // The first link has to come from the service, hence the wait; the second press below is
        // checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kLiveWaitMs);
        QCOMPARE(dialog->url(), QStringLiteral("https://share.nerbo.invalid/s/first"));
        // Decodes the picture itself, so a code drawn from another link would fail even when url()
        // is right.
        QCOMPARE(QrCodeReader::read(dialog->qrImage()), QByteArray("https://share.nerbo.invalid/s/first"));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(dialog, QStringLiteral("share-dialog"))));
        // Closed so that the next visibility check proves it was opened again.
        dialog->closePop();

        // The held link is shown again; nothing new goes to the service.
        const QList<int> before = shareRequests(*m_server);
        press(live());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->url(), QStringLiteral("https://share.nerbo.invalid/s/first"));
        // Gives a needless request time to reach the server before the lists are compared.
        QTest::qWait(300);
        QCOMPARE(shareRequests(*m_server), before);
        dialog->closePop();

        // The service drops the link (1030): the notice, and the dead link is gone.
        QVERIFY(m_server->sendNoData());
        // The getter gives null until there is a notice, so it is tested before use, and the
        // pointer is taken only after the wait.
        QTRY_VERIFY_WITH_TIMEOUT(m_view->noDataNotice() && m_view->noDataNotice()->isVisible(), kLiveWaitMs);
        BasePopDialog *notice = m_view->noDataNotice();
        QVERIFY(dialog->url().isEmpty());
        QVERIFY(dialog->qrImage().isNull());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view.data(), QStringLiteral("share-invalid"))));

        m_server->setShareLink(QStringLiteral("https://share.nerbo.invalid/s/second"), QString());
        QPushButton *again = nullptr;
        // The button is found by its label; if the label changes, the pointer stays null and the
        // check below ends the test before the click.
        for (QPushButton *button : notice->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Share again"))
                again = button;
        QVERIFY(again);
        again->click();
        QVERIFY(notice->isVisible());
        // The dialog opens only with the new reply, and with the new link only.
        QVERIFY(dialog->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kLiveWaitMs);
        QCOMPARE(dialog->url(), QStringLiteral("https://share.nerbo.invalid/s/second"));
        QCOMPARE(QrCodeReader::read(dialog->qrImage()), QByteArray("https://share.nerbo.invalid/s/second"));
        // Asks for growth, not an exact count: with one request in the earlier list, two or more
        // pass.
        QVERIFY(shareRequests(*m_server).size() > before.size());
        dialog->closePop();
        notice->closePop();
        // The notice pointer must not be used after this, since the page no longer holds the
        // notice.
        QTRY_VERIFY(!m_view->noDataNotice());
    }

    void aReplyWithoutALinkIsAFailureAndLiveStaysUsable()
    {
        m_server->setShareLink(QString(), QString());
        RecordLiveShareDialog *dialog = m_view->liveShareDialog();
        press(live());
        // The toast may have no dialog yet, so the pointer is checked first. The text is part of
        // the condition, so a different toast does not end the wait.
        QTRY_VERIFY_WITH_TIMEOUT(Toast::instance()->dialog() && Toast::instance()->dialog()->isVisible()
                                     && Toast::instance()->dialog()->text()
                                            == QStringLiteral("Live stream failed. Try again later"),
                                 kLiveWaitMs);
        QVERIFY(dialog->isHidden());
        QVERIFY(live()->isEnabled());
        // Hidden by hand, as it would otherwise stay up for its full 60 seconds during the retry.
        Toast::instance()->dialog()->hide();

        m_server->setShareLink(QStringLiteral("https://share.nerbo.invalid/s/retry"), QStringLiteral("2468"));
        // Same page and same button: the failure must not have left a state that blocks a new
        // request.
        press(live());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kLiveWaitMs);
        QCOMPARE(dialog->url(), QStringLiteral("https://share.nerbo.invalid/s/retry"));
        dialog->closePop();
    }

    void aNetworkLossReddensTheWaveformUntilItReturns()
    {
        QWidget *wave = m_view->findChild<QWidget *>(QStringLiteral("wave-container"));
        manager()->webEngineManager()->startNetCheck();
        // Connected must be reached first, so that the warning below comes from a real change from
        // good to lost.
        QTRY_COMPARE_WITH_TIMEOUT(manager()->webEngineManager()->netState(), int(WebEngineManager::Connected), kLiveWaitMs);
        QVERIFY(!m_view->warningPill()->isVisible());

        *m_networkUp = false;
        QTRY_VERIFY_WITH_TIMEOUT(m_view->warningPill()->isVisible(), kLiveWaitMs);
        // Read without a wait, so text, border and line colour must already be set when the pill
        // appears.
        QCOMPARE(m_view->warningText()->text(), QStringLiteral("Poor network. Transcription will be affected"));
        QVERIFY(wave->styleSheet().contains(QStringLiteral("1px solid #DF3B3B")));
        QCOMPARE(m_view->painter()->playLineColor(), QColor(QStringLiteral("#F63C00")));

        *m_networkUp = true;
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->warningPill()->isVisible(), kLiveWaitMs);
        QVERIFY(!wave->styleSheet().contains(QStringLiteral("#DF3B3B")));
    }

    void aUsedUpQuotaShowsTheQuotaPageThenTheTip()
    {
        // The engine settings are complete; the zero transfer_time is what marks the quota as used
        // up. It must be in place before the language change below triggers the request.
        const QJsonObject usedUp{
            {"transfer_engine", QJsonObject{{"config", QJsonObject{{"key", "region-1"}, {"secret", "s"}}}}},
            {"transfer_time", 0}};
        m_cloud.reply(QStringLiteral("clientbizservice/base/config/pull/engine"), CloudReply::envelope("000000", usedUp));
        // A language change asks the cloud for the engine again.
        MoreLanguageInfo german;
        german.en = QStringLiteral("de-DE");
        german.name = QStringLiteral("German");
        ConfigModel::instance()->setRecordLanguages({german});
        // Index 1 is the quota page and index 0 the transcript, as the second half of this test
        // shows.
        QTRY_COMPARE_WITH_TIMEOUT(m_view->transcriptStack()->currentIndex(), 1, kLiveWaitMs);
        QVERIFY(!m_view->findChild<QWidget *>(QStringLiteral("m_bottomTip"))->isVisible());
        QVERIFY(!live()->isEnabled());
        QVERIFY(manager()->isRecording());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view.data(), QStringLiteral("quota-page"))));

        // With a transcript the page keeps it and shows the tip.
        manager()->onMicrosoftResultParse(true, QStringLiteral("Hello there"), 10000, 20000, true, QStringLiteral("de-DE"),
                                          QString());
        QVERIFY(manager()->paragraphs());
        // Loading again makes the same page choose its view anew, now with a paragraph present.
        m_view->load();
        QCOMPARE(m_view->transcriptStack()->currentIndex(), 0);
        QWidget *tip = m_view->findChild<QWidget *>(QStringLiteral("m_bottomTip"));
        QVERIFY(tip->isVisible());
        const QImage image = WidgetGrab::grab(m_view.data(), QStringLiteral("quota-tip"));
        // Samples one pixel of the tip's background, 3 pixels from its left edge at half its
        // height, mapped to the page's coordinates. For a tip 40 pixels high that is (3, 20)
        // within the tip.
        QVERIFY(WidgetGrab::near(image, tip->mapTo(m_view.data(), QPoint(3, tip->height() / 2)), QColor(0xFA, 0xDB, 0xDB)));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included here for its slots
// and meta-object to be built.
NERBO_UI_TEST_MAIN(TestRecordingViewLive)
#include "tst_recordingviewlive.moc"
