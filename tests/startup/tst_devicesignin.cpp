// The device page as the program reaches it: the application object starts on the sign-in
// page, a password sign-in against the test cloud hands over to the device page in the main
// window, and the simulated dongle with its earbuds drives it from there.

#include "../device/controller/ControllerFixture.h"
#include "account/UserAccount.h"
#include "cloud/http/HttpService.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/LoginEvent.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "startup/App.h"
#include "startup/PresenterManager.h"
#include "store/db/StoreFixture.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/pulse/PulseDaemon.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/Stack4LoginPassword.h"
#include "ui/device/DeviceUseHelperDialog.h"
#include "ui/device/DeviceView.h"
#include "ui/device/PairManageDialog.h"
#include "ui/device/inputDeviceView.h"
#include "ui/device/recordCard.h"
#include "ui/login/LoginView.h"
#include "ui/login/Stack0Login.h"
#include "ui/main/MainView.h"
#include "usage/OpcodeManager.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QMovie>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>

using E = EquipmentNamespace;

namespace {

const QString kDeviceSignInOk = QStringLiteral("000000");

// Writes to the login group of the settings. initTestCase() uses it to blank the user id and
// domain, so that Run() finds no stored session and starts on the sign-in page.
void deviceSignInSetLogin(const char *key, const QString &value)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), value);
}

// A loading time no test outlives; the test ends it through the page.
constexpr int kDeviceSignInHeldMs = 24 * 3600 * 1000;

// Notes when the sign-in event reaches the application object (filters installed later run
// first, so before the object acts on it; the test sees it after).
class DeviceSignInWatch : public QObject
{
public:
    // Latches: nothing sets it back to false, so it tells whether a sign-in has happened at any
    // time since the filter was installed.
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == LoginEvent::EventType)
            seen = true;
        // Returning false passes the event on to the application object. Returning true would
        // swallow the sign-in, and the hand-over to the device page would not follow.
        return false;
    }
};

// Notes, at the moment a first-use guide is shown, whether the main window was minimised.
class DeviceSignInGuideWatch : public QObject
{
public:
    // Null until the guide test sets it, and null again once the window is destroyed. The filter
    // stays on the whole application until cleanupTestCase(), so it must not be left with a
    // dangling pointer.
    QPointer<QWidget> mainWindow;
    // One entry per show of a guide, so the size also tells how often a guide was shown.
    QList<bool> minimisedWhenShown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An application-wide filter sees the events of every widget, so the cast picks out the
        // guide itself. The window's state is read before the dialog handles its own show event;
        // reading it later could not tell a restore that came first from one that came after.
        if (event->type() == QEvent::Show && qobject_cast<DeviceUseHelperDialog *>(watched) && mainWindow)
            minimisedWhenShown << mainWindow->isMinimized();
        return false;
    }
};

} // namespace

// The tests run in the order they are declared and build on one another: the first signs in and
// leaves the device page open, the second links the dongle and its earbuds, and the last two work
// with that linked dongle. A later test run by itself lacks this state. Waits use QTRY where the
// result needs the event loop, and plain checks where it must hold as soon as the call before it
// returns.
class TestDeviceSignIn : public QObject
{
    Q_OBJECT
private:
    PresenterManager *m = PresenterManager::instance();
    TestCloud m_cloud;
    // OpcodeManager is given this member's address, so cleanupTestCase() sets the gate back to
    // null before the test object goes.
    HeldUsageUploads m_gate;
    // Declared before the fixture, so that it is destroyed after it even if cleanupTestCase()
    // stops early on a failed check.
    std::unique_ptr<PulseDaemon> m_pulse;
    std::unique_ptr<ControllerFixture> m_fixture;
    DeviceSignInWatch m_signIn;
    DeviceSignInGuideWatch m_guides;

    MainView *mainView() const { return qobject_cast<MainView *>(m->view(QStringLiteral("MAIN"))); }
    DeviceView *devicePage() const { return qobject_cast<DeviceView *>(m->view(QStringLiteral("DEVICE"))); }
    // The page on top in the main window's inner stack, or null while there is no main window. The
    // stack_Main child is taken for granted.
    QWidget *innerCurrent() const
    {
        MainView *main = mainView();
        return main ? main->findChild<QStackedWidget *>(QStringLiteral("stack_Main"))->currentWidget() : nullptr;
    }

    void scriptSignIn()
    {
        // The location lookup fails with an HTTP error, so the sign-in has to get through without
        // it.
        m_cloud.reply(QStringLiteral("clientbizservice/user/other/ipLocation"), CloudReply::httpStatus(500),
                      TestCloud::Route::Raw);
        m_cloud.reply(QStringLiteral("center/base/config/country"),
                      CloudReply::envelope(kDeviceSignInOk, {{"countries", QJsonArray()}}));
        // The account is reported as existing, and the sign-in test then expects the password page
        // (index 4) after the e-mail is submitted.
        m_cloud.reply(QStringLiteral("center/user/check/register"), CloudReply::envelope(kDeviceSignInOk, {{"exist", true}}));
        m_cloud.reply(QStringLiteral("center/user/login"),
                      CloudReply::envelope(kDeviceSignInOk, {{"userid", "u-dev"},
                                                             {"token", "tok-u-dev"},
                                                             {"refreshtoken", "ref-u-dev"},
                                                             {"token_expire", 86400}}));
    }

private slots:
    void initTestCase()
    {
        // The sound server first: the controller's audio monitor connects when it is made. The
        // dongle is the default playback and recording device.
        m_pulse = std::make_unique<PulseDaemon>(TestEnvironment::freshFolder(QStringLiteral("pulse")));
        QVERIFY2(m_pulse->start(), qPrintable(m_pulse->error()));
        // A negative result counts as a failure; zero is accepted.
        QVERIFY(m_pulse->addNullSink(QStringLiteral("quillor_out"), QStringLiteral("Quillor USB Audio Device")) >= 0);
        QVERIFY(m_pulse->addNullSource(QStringLiteral("quillor_in"), QStringLiteral("Quillor USB Audio Device")) >= 0);
        QVERIFY(m_pulse->setDefaultSink(QStringLiteral("quillor_out")));
        QVERIFY(m_pulse->setDefaultSource(QStringLiteral("quillor_in")));

        QVERIFY(m_cloud.startAsBuiltIn());
        CloudUrlPolicy::setAllowedForTesting({}, true);
        ControllerFixture::scriptCloud(m_cloud);
        scriptSignIn();
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        UserAccount::install();
        OpcodeManager::setUploadGate(&m_gate);
        deviceSignInSetLogin(SettingKeys::UserUserId, QString());
        deviceSignInSetLogin(SettingKeys::UserDomain, QString());
        // With "0" the first-use guide is still due. The guide test later expects "1" here, once
        // the guide has opened.
        VorxSetting::instance()->setCommonValue(QStringLiteral("guide_over"), QStringLiteral("0"));
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QString());

        m_fixture = std::make_unique<ControllerFixture>(ControllerFixture::Instance::ProcessWide);
        // Reports eight times the required minimum, so that recording does not depend on how full
        // the test machine's disk is.
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(8) * VorxManager::MinimumFreeBytes; });
        // Installed before Run(), so that no sign-in event can pass unseen.
        App::instance()->installEventFilter(&m_signIn);
        qApp->installEventFilter(&m_guides);
    }

    // Runs after each test and each data row, failed ones included, so a row that stops halfway
    // does not hand a running recording to the next.
    void cleanup()
    {
        // A recording left open would be closed only at exit, after the cloud client is gone.
        if (VorxManager::instance()->isRecording())
            VorxManager::instance()->stopRecord();
        QVERIFY(m_cloud.settle());
    }

    void cleanupTestCase()
    {
        qApp->removeEventFilter(&m_guides);
        App::instance()->removeEventFilter(&m_signIn);
        m->teardown();
        // Replies still in flight are children of the HTTP service. They get up to ten seconds to
        // go before the application object is torn down.
        QTRY_VERIFY_WITH_TIMEOUT(
            HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty(), 10000);
        App::instance()->teardown();
        OpcodeManager::setUploadGate(nullptr);
        // The fixture reports its problems as a list, which must be empty. It is finished and
        // released while the sound server still runs; m_pulse goes last.
        QCOMPARE(m_fixture->finish(), QStringList());
        m_fixture.reset();
        CloudUrlPolicy::resetForTesting();
        m_pulse.reset();
    }

    // With no stored session the program shows the sign-in page; signing in with a password
    // leads to the device page, which covers itself for its loading time and then shows the
    // no-dongle page. The test holds the loading time of the page the sign-in makes, then ends it.
    void signingInOpensTheDevicePageAfterItsLoadingTime()
    {
        // Checks the real default first, since the next line overrides it.
        QCOMPARE(DeviceView::defaultLoadingInterval(), 3000);
        // Must come before the sign-in: the page takes the default when it is made, which the
        // loadingInterval() check below confirms. The value, 86,400,000 ms, fits in an int.
        DeviceView::setDefaultLoadingInterval(kDeviceSignInHeldMs);
        // A failed check returns from the test early; the guard puts the default back in that case
        // too.
        auto restore = qScopeGuard([] { DeviceView::setDefaultLoadingInterval(DeviceView::LoadingMs); });
        LogCapture log;
        App::instance()->Run(0, nullptr);
        QVERIFY(m->isLive(QStringLiteral("LOGIN")));
        QVERIFY(!m->isLive(QStringLiteral("DEVICE")));
        auto *login = qobject_cast<LoginView *>(m->view(QStringLiteral("LOGIN")));
        QVERIFY(login);
        QTRY_VERIFY(!m_cloud.requests(QStringLiteral("center/base/config/country")).isEmpty());

        Stack0Login *entry = login->accountPage();
        auto *email = entry->findChild<QLineEdit *>(QStringLiteral("emailEdit"));
        // The sign-in page may start on another method with the e-mail field hidden. The switch is
        // clicked only then.
        if (!email->isVisibleTo(entry))
            QTest::mouseClick(entry->findChild<ClickLabel *>(QStringLiteral("emailMethod")), Qt::LeftButton);
        QTest::keyClicks(email, QStringLiteral("known@example.com"));
        QTest::mouseClick(entry->findChild<QPushButton *>(QStringLiteral("phone-submit")), Qt::LeftButton);
        QTRY_COMPARE(login->currentIndex(), 4);
        auto *password = login->passwordPage()->findChild<QLineEdit *>(QStringLiteral("passwordEdit"));
        QTest::keyClicks(password, QStringLiteral("Secret4Me"));
        QTest::keyClick(password, Qt::Key_Return);

        QTRY_VERIFY(m_signIn.seen);
        // No wait is needed: the application object handles the event right after the filter has
        // noted it, so the device page must exist by now. The sign-in page may go later, hence the
        // retry further down.
        QVERIFY(m->isLive(QStringLiteral("DEVICE")));
        DeviceView *page = devicePage();
        QVERIFY(page);
        QCOMPARE(page->loadingInterval(), kDeviceSignInHeldMs);
        QCOMPARE(innerCurrent(), page);
        QTRY_VERIFY(!m->isLive(QStringLiteral("LOGIN")));
        // the sign-in started the device link, which finds no dongle yet
        QTRY_VERIFY(log.contains(QStringLiteral("\"open hid fail\"")));

        QVERIFY(page->loadingOverlay()->isVisible());
        QVERIFY(page->root()->isHidden());
        QCOMPARE(page->loadingAnimation()->state(), QMovie::Running);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(mainView(), QStringLiteral("loading"))));

        // A new interval restarts the running timer: the loading time ends now.
        page->setLoadingInterval(0);
        // Even a timer of 0 ms fires only from the event loop, so this has to wait.
        QTRY_VERIFY(!page->root()->isHidden());
        QVERIFY(page->loadingOverlay()->isHidden());
        QCOMPARE(page->loadingAnimation()->state(), QMovie::NotRunning);
        QCOMPARE(page->stack()->currentIndex(), 0);
        QCOMPARE(page->backGroundType(), 1);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(mainView(), QStringLiteral("no-dongle"))));
    }

    // The first-use guide brings a minimised main window back before it shows.
    void theMainWindowIsRestoredBeforeTheFirstUseGuideOpens()
    {
        DeviceView *page = devicePage();
        QVERIFY(page);
        // Set before the dongle is attached, because shows are not recorded while this is null.
        m_guides.mainWindow = mainView();
        mainView()->showMinimized();
        QVERIFY(mainView()->isMinimized());

        m_fixture->attach(true);
        m_fixture->feed(QStringLiteral("add"));
        QVERIFY(m_fixture->waitForStatus(E::OPENED));
        // the read-out ends with the bound earbuds' address; then they connect
        QTRY_COMPARE(VorxManager::instance()->vorxModel()->connectDevice()->mac(), ControllerFixture::EarbudsMacText);
        m_fixture->dongle()->push(SimDongleReadOut::linkReport(true));
        QVERIFY(m_fixture->waitForStatus(E::SPP_CONNECTED));
        QTRY_COMPARE(page->stack()->currentIndex(), 2);
        QTRY_COMPARE(m_guides.minimisedWhenShown.size(), 1);
        // This proves the order. The check after it would also pass if the window had been
        // restored only after the guide opened.
        QCOMPARE(m_guides.minimisedWhenShown.first(), false);
        QVERIFY(!mainView()->isMinimized());
        QList<DeviceUseHelperDialog *> guides = page->findChildren<DeviceUseHelperDialog *>();
        QCOMPARE(guides.size(), 1);
        QVERIFY(guides.first()->isVisible());
        QVERIFY(guides.first()->welcomePanel()->isVisible());
        QCOMPARE(VorxSetting::instance()->getCommonValue(QStringLiteral("guide_over")), QStringLiteral("1"));
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(mainView(), QStringLiteral("guide"))));
        guides.first()->closePop();
        QTRY_COMPARE(page->findChildren<DeviceUseHelperDialog *>().size(), 0);
        // Still one entry: closing the guide did not bring up another.
        QCOMPARE(m_guides.minimisedWhenShown.size(), 1);
    }

    void aStartedRecordingOpensTheCaptionWindowOrTheRecordingScreen_data()
    {
        QTest::addColumn<QString>("subtitles");
        QTest::addColumn<QString>("screen");
        QTest::newRow("caption window") << "1" << "SUSPEND";
        QTest::newRow("recording screen") << "0" << "RECORD";
    }
    void aStartedRecordingOpensTheCaptionWindowOrTheRecordingScreen()
    {
        QFETCH(QString, subtitles);
        QFETCH(QString, screen);
        VorxSetting::instance()->setCommonValue(QStringLiteral("music_record_auto_subtitle_model"), subtitles);
        DeviceView *page = devicePage();
        QVERIFY(page);
        QTRY_COMPARE(innerCurrent(), page);
        VorxModel *dongle = VorxManager::instance()->vorxModel();
        // Relies on the link made by the guide test; nothing here connects the dongle.
        QCOMPARE(dongle->status(), E::SPP_CONNECTED);
        QTRY_VERIFY(dongle->audioInput() && dongle->audioOutput());
        QTRY_VERIFY(page->donglePage()->recordingEnabled());
        // Counted relative to what is there, since the first row leaves its record behind: if it
        // starts with n records, the second starts with n + 1 and expects n + 2.
        const int recordsBefore = StoreFixture::rows(QStringLiteral("SELECT ID FROM t_record")).size();

        QTest::mouseClick(page->donglePage()->captionCard(), Qt::LeftButton);
        QCOMPARE(dongle->recordStatus(), E::RS_CAPTION);
        // The view has to exist before its visibility can be asked, hence two waits.
        QTRY_VERIFY(m->view(screen));
        QTRY_VERIFY(m->view(screen)->isVisible());
        // The other screen must not exist at all. In the "recording screen" row this also shows
        // that the caption window of the row before is gone, not just hidden.
        QCOMPARE(m->view(screen == QLatin1String("SUSPEND") ? QStringLiteral("RECORD") : QStringLiteral("SUSPEND")), nullptr);
        QTRY_COMPARE(StoreFixture::rows(QStringLiteral("SELECT ID FROM t_record")).size(), recordsBefore + 1);

        VorxManager::instance()->stopRecord();
        QTRY_COMPARE(dongle->recordStatus(), E::RS_IDLE);
        // After the stop the screen may be destroyed or merely hidden; either will do, and the
        // null test comes first to guard the call.
        QTRY_VERIFY(!m->view(screen) || !m->view(screen)->isVisible());
    }

    // The dongle dialog's firmware request, confirmed in its prompt, opens the upgrade page.
    void theDongleDialogsFirmwareRequestOpensTheUpgradePage()
    {
        DeviceView *page = devicePage();
        QVERIFY(page);
        QTRY_COMPARE(innerCurrent(), page);
        QTest::mouseClick(page->donglePage()->dongleCard(), Qt::LeftButton);
        PairManageDialog *dialog = page->donglePage()->pairDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->upgradeButton(), Qt::LeftButton);
        // Looked up straight after the click, so the prompt must be a child of the dialog and must
        // open without blocking the click.
        auto *prompt = dialog->findChild<BasePopDialog *>();
        QVERIFY(prompt);
        QTest::mouseClick(prompt->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QTRY_VERIFY(m->view(QStringLiteral("FIRMWAREUPGRADE")));
        QTRY_VERIFY(m->view(QStringLiteral("FIRMWAREUPGRADE"))->isVisible());
        QVERIFY(mainView()->outerIndexes().contains(QStringLiteral("FIRMWAREUPGRADE")));
        // The upgrade page has taken the device page's place, and the test leaves it so. A test
        // added after this one would first have to return to the device page.
        QVERIFY(!page->isVisible());
    }
};

NERBO_UI_TEST_MAIN(TestDeviceSignIn)
#include "tst_devicesignin.moc"
