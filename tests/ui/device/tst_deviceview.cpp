// The device page on the process-wide controller's models: its pages, cards and dialogs.

#include "config/ConfigModel.h"
#include "core/settings/VorxSetting.h"
#include "device/audio/AudioIOMonitor.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "core/paths/SystemConfig.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/pulse/PulseDaemon.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/ClickWidget.h"
#include "ui/HLabel.h"
#include "ui/LanguageScroll.h"
#include "ui/RecordSettingDialog.h"
#include "ui/RecordingStartDialog.h"
#include "cloud/entity/config/MoreLanguageInfo.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/device/DeviceInOutErrDialog.h"
#include "ui/device/DeviceNoInfoDialog.h"
#include "ui/device/DeviceDisConnectInOutErrDialog.h"
#include "ui/device/DeviceUseHelperDialog.h"
#include "ui/device/DeviceView.h"
#include "ui/device/GuideErrSppDialog.h"
#include "ui/device/PairManageDialog.h"
#include "ui/device/headSettingDialog.h"
#include "ui/device/connectDeviceview.h"
#include "ui/device/inputDeviceView.h"
#include "ui/device/inputDeviceviewCard.h"
#include "ui/device/recordCard.h"
#include "usage/OpcodeManager.h"

#include <QLabel>
#include <QMetaMethod>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

using E = EquipmentNamespace;

namespace {

// A loading time no test reaches.
constexpr int kHeldMs = 24 * 3600 * 1000;

// Both accessors go through the singleton on every call, so no test owns its models. Whatever one
// test sets on the dongle or the earbuds is still set for the next one, unless init() or the test
// itself puts it back.
VorxModel *dongle() { return VorxManager::instance()->vorxModel(); }
HeadsetModel *earbuds() { return dongle()->connectDevice(); }

void setCommon(const char *key, const QString &value)
{
    VorxSetting::instance()->setCommonValue(QString::fromLatin1(key), value);
}

QString common(const char *key)
{
    return VorxSetting::instance()->getCommonValue(QString::fromLatin1(key));
}

// Counts stored rows, so an event logged twice gives 2 and one never logged gives 0. Tests that
// must ignore events from their own setup empty t_op_code right before the step they check.
int events(const QString &id)
{
    return StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code WHERE EVENTID = '%1'").arg(id)).size();
}

// Gives one entry for each matching row, so comparing with a one-element list checks the value and
// also that the event was logged exactly once. The query sets no order; do not rely on one when
// several rows match.
QStringList eventValues(const QString &id)
{
    QStringList out;
    for (const RowMap &row : StoreFixture::rows(QStringLiteral("SELECT EVENTVALUE FROM t_op_code WHERE EVENTID = '%1'").arg(id)))
        out << row.value(QStringLiteral("EVENTVALUE"));
    return out;
}

// A hidden box can still hold its last text, so visibility decides. With no toast the result is a
// null string, which Qt compares equal to an empty one; data rows can therefore write "" for "no
// toast".
QString toastText()
{
    ToastDlg *box = Toast::instance()->dialog();
    return box && box->isVisible() ? box->text() : QString();
}

// Tests call this between two steps so that a later toastText() can only return a text shown
// since. The duration set in initTestCase() is long, so an old toast would otherwise still be up.
void hideToast()
{
    if (ToastDlg *box = Toast::instance()->dialog())
        box->hide();
}

// A level of -1 stands for a bud whose charge is unknown. The charging flag belongs to the box,
// and the box level is fixed at 50 because the checks here depend on the buds alone.
HeadsetPowerBean power(int left, int right, bool charging)
{
    HeadsetPowerBean bean;
    bean.leftPower = left;
    bean.rightPower = right;
    bean.boxCharging = charging;
    bean.boxPower = 50;
    return bean;
}

// Takes seven characters from the first '#': a sheet holding "color: #E04C4C;" gives the colour
// #E04C4C. The wanted colour must therefore be the first '#' in the sheet and have six digits.
// Without a '#' the result is an invalid QColor, which equals none of the expected colours.
QColor textColour(QLabel *label)
{
    const QString sheet = label->styleSheet();
    const int at = sheet.indexOf(QLatin1Char('#'));
    return at < 0 ? QColor() : QColor(sheet.mid(at, 7));
}

} // namespace

// Qt Test runs init() and cleanup() around each test and each data row. A test typically builds
// the page, changes the shared models as the hardware would, then checks the widgets, the event
// rows in t_op_code, the toast or the view's onSwitch signal. The models, the settings and the
// database outlive a single test; the page does not.
class TestDeviceView : public QObject
{
    Q_OBJECT
private:
    // Installed as the upload gate through a plain pointer, so cleanupTestCase() must take it out
    // before this object is destroyed.
    HeldUsageUploads m_gate;
    // Null when the environment variable turns the sound server off. Otherwise it has to outlive
    // the controller, whose audio monitor is connected to it.
    std::unique_ptr<PulseDaemon> m_daemon;
    // Null until a test first calls page(), and reset in cleanup(), so each test and each data row
    // starts with newly built widgets.
    std::unique_ptr<DeviceView> m_view;

    // A page past its loading overlay, nothing reported yet.
    DeviceView &page()
    {
        // The first call in a test builds the page and the later ones return the same one. A
        // setting that must be in place when the widgets are built, such as the guide flag or the
        // interface language, has to be written before that first call.
        if (!m_view) {
            m_view.reset(new DeviceView);
            // The loading interval is short so that tests get past the overlay quickly. The
            // announcement interval is short too, yet long enough for
            // theBadgeFollowsTheAnnouncement() to see the badge still hidden before it appears.
            m_view->setLoadingInterval(50);
            m_view->setAnnouncementInterval(100);
            m_view->resize(964, 724);
            m_view->show();
            // Only a warning, because QVERIFY leaves the function with a bare return, which cannot
            // compile where a reference is returned. The test goes on and its own checks then
            // fail.
            if (!QTest::qWaitForWindowExposed(m_view.get()))
                qWarning("device page not exposed");
            if (!QTest::qWaitFor([this] { return m_view->root()->isVisible(); }))
                qWarning("device page still loading");
        }
        return *m_view;
    }

    // Goes through page(), so the first use in a test also builds the view and waits for it. The
    // reference is valid until cleanup() destroys the view.
    inputDeviceView &cards() { return *page().donglePage(); }

    // Dongle of the second generation, opened, earbuds of the program's own kind connected.
    void connectEarbuds(E::EquipmentType type = E::H23)
    {
        // The link comes last on purpose: when the page hears SPP_CONNECTED, the kinds of both
        // devices and the names of both sound devices are already in the models. A test about
        // another order has to set the models step by step itself.
        dongle()->setEquipmentType(E::W12);
        dongle()->setStatus(E::OPENED);
        earbuds()->setEquipmentType(type);
        // Both sound devices are passed as true, the dongle's own, so neither device card starts
        // out with a warning. Tests that want the warning pass false with a foreign name
        // afterwards.
        dongle()->setAudioInput(true, QStringLiteral("Quillor"));
        dongle()->setAudioOutput(true, QStringLiteral("Quillor"));
        dongle()->setStatus(E::SPP_CONNECTED);
    }

private slots:
    void initTestCase()
    {
        // The sound server first: the controller's audio monitor connects when it is made.
        if (!qEnvironmentVariableIsSet("NERBO_TEST_NO_SOUND_SERVER")) {
            // The daemon gets a fresh folder for each run. If the variable is set, the pointer
            // stays null and the one test that needs a server skips itself.
            m_daemon = std::make_unique<PulseDaemon>(TestEnvironment::freshFolder(QStringLiteral("pulse")));
            QVERIFY2(m_daemon->start(), qPrintable(m_daemon->error()));
        }
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        Toast::instance()->setDuration(60000);
        // Reports eight times the required space, so starting a recording does not depend on how
        // full the machine's disk is. The qint64 makes the product 64 bits wide, which keeps it
        // from overflowing an int.
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(8) * VorxManager::MinimumFreeBytes; });
    }

    void init()
    {
        // With "1" the first-use guide stays closed when the earbuds connect; the guide's own test
        // writes "0" after this. Automatic start is off because with "1" the input card warns even
        // without earbuds.
        setCommon("guide_over", QStringLiteral("1"));
        setCommon("switch_record_auto_start", QStringLiteral("0"));
        setCommon("updateprogress_down_load_url", QString());
        setCommon("music_record_auto_subtitle_model", QStringLiteral("1"));
        ConfigModel::instance()->appConfig().language = QStringLiteral("EN");
        // No page exists at this point, since cleanup() has destroyed the last one, so these
        // resets move no widgets. They return both devices to unknown kinds and the dongle to
        // unplugged, which makes the first steps of a test real changes.
        dongle()->setRecordStatus(E::RS_IDLE, false);
        dongle()->setCalling(false);
        dongle()->setMute(false);
        dongle()->setBroadcast(false);
        dongle()->setStatus(E::PLUGOUT);
        dongle()->setEquipmentType(E::UNKNOW);
        earbuds()->setEquipmentType(E::UNKNOW);
        // Emptied after the model resets, so that an event logged by one of them cannot count in
        // the test.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        hideToast();
    }

    void cleanup()
    {
        // A recording left open would be closed only at exit, after the cloud client is gone.
        if (VorxManager::instance()->isRecording())
            VorxManager::instance()->stopRecord();
        // Destroyed only after the recording has been stopped, so that the recording manager made
        // by the page is still there when the recording ends.
        m_view.reset();
        hideToast();
    }

    void cleanupTestCase()
    {
        // The order matters. The gate is a member of this object and must not stay installed after
        // it, and the controller has to go before the daemon its audio monitor is connected to.
        OpcodeManager::setUploadGate(nullptr);
        VorxManager::destroyInstance();
        m_daemon.reset();
    }

    void theSoundServersDefaultSourceDrivesTheInputCard()
    {
        if (!m_daemon)
            QSKIP("no sound server in this run");
        page();
        connectEarbuds();
        // Started once the page and the connected earbuds are in place, so that the server's first
        // report reaches the input card. The reports arrive asynchronously, hence the waiting
        // checks for the changes that follow.
        VorxManager::instance()->audioMonitor()->init();
        inputDeviceviewCard *card = cards().inputCard();
        // Only the null sink's monitor: no microphone at all.
        QTRY_VERIFY(card->rectifyButton()->isVisible());

        // The first state, without a microphone, has already raised the warning. Clearing the rows
        // here lets the next count cover the change to desk_mic alone.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        // The call returns an index, and a negative value means the source could not be added.
        // Adding a source is not enough: the card follows the default source, so each one is also
        // made the default.
        QVERIFY(m_daemon->addNullSource(QStringLiteral("desk_mic"), QStringLiteral("Built-in Mic")) >= 0);
        QVERIFY(m_daemon->setDefaultSource(QStringLiteral("desk_mic")));
        QTRY_COMPARE(card->deviceName()->text(), QStringLiteral("Built-in Mic"));
        QVERIFY(card->rectifyButton()->isVisible());
        QCOMPARE(eventValues(QStringLiteral("K0072")), QStringList{QStringLiteral("{\"reason\":\"\"}")});

        // A source described like this counts as the dongle's own, unlike "Built-in Mic": the
        // rectify button goes away, and K0072 stays at the single row logged for the earlier
        // microphone.
        QVERIFY(m_daemon->addNullSource(QStringLiteral("dongle_mic"), QStringLiteral("usb audio device Mic")) >= 0);
        QVERIFY(m_daemon->setDefaultSource(QStringLiteral("dongle_mic")));
        QTRY_COMPARE(card->deviceName()->text(), QStringLiteral("usb audio device Mic"));
        QVERIFY(card->rectifyButton()->isHidden());
        QCOMPARE(events(QStringLiteral("K0072")), 1);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(cards().dongleCard(), QStringLiteral("dongle-input"))));
    }

    void theLoadingOverlayPlaysThenTheNoDonglePageShows()
    {
        // A view of its own instead of page(), because page() returns only when the overlay is
        // already gone.
        DeviceView view;
        // The overlay stays until its checks are done, however slow the machine.
        view.setLoadingInterval(kHeldMs);
        view.resize(964, 724);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.loadingOverlay()->isVisible());
        QVERIFY(view.root()->isHidden());
        QCOMPARE(view.loadingAnimation()->state(), QMovie::Running);
        QTRY_VERIFY(!view.loadingLabel()->pixmap(Qt::ReturnByValue).isNull());
        // A pixmap's cache key changes with its contents, so a different key later shows that the
        // animation has put another frame on the label. The wait before this line makes sure there
        // is a first frame to compare with.
        const qint64 first = view.loadingLabel()->pixmap(Qt::ReturnByValue).cacheKey();
        QTRY_VERIFY(view.loadingLabel()->pixmap(Qt::ReturnByValue).cacheKey() != first);
        const QImage overlay = WidgetGrab::grab(&view, QStringLiteral("loading"));
        QVERIFY(WidgetGrab::hasContent(overlay));
        QVERIFY(view.loadingOverlay()->isVisible());

        // A new interval restarts the running timer.
        view.setLoadingInterval(0);
        QTRY_VERIFY(view.root()->isVisible());
        QVERIFY(view.loadingOverlay()->isHidden());
        QCOMPARE(view.loadingAnimation()->state(), QMovie::NotRunning);
        // The state without a dongle is stack page 0 with picture type 1, the device picture at x
        // -100 and its background at 245. The picture tests below rely on the same numbers.
        QCOMPARE(view.stack()->currentIndex(), 0);
        QCOMPARE(view.backGroundType(), 1);
        QCOMPARE(view.deviceImage()->x(), -100);
        QCOMPARE(view.deviceBackground()->x(), 245);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&view, QStringLiteral("no-dongle"))));
    }

    void picturesMoveAndReloadByType()
    {
        DeviceView &view = page();
        // Type 5 is the muted picture, with the device at x 20. Starting from it makes the later
        // switch to type 1 a visible move from 20 to -100.
        view.updateBackGround(5);
        QCOMPARE(view.deviceImage()->x(), 20);
        QVERIFY(view.deviceImageName().endsWith(QLatin1String("vorx2_input_close_mic.png")));
        // Types 3 and 5 reload their picture even when unchanged; 1 and 4 keep it.
        view.deviceImage()->setPixmap(QPixmap());
        view.updateBackGround(5);
        QVERIFY(!view.deviceImage()->pixmap(Qt::ReturnByValue).isNull());
        view.updateBackGround(1);
        QVERIFY(view.deviceImageName().endsWith(QLatin1String("vorx2_out_transparent.png")));
        // An odd position and an empty pixmap show separately what a repeated call does. For type
        // 1 the position is set again, from 7 to -100, while the pixmap stays empty because the
        // unchanged picture is not loaded a second time.
        view.deviceImage()->move(7, view.deviceImage()->y());
        view.deviceImage()->setPixmap(QPixmap());
        view.updateBackGround(1);
        QCOMPARE(view.deviceImage()->x(), -100);
        QVERIFY(view.deviceImage()->pixmap(Qt::ReturnByValue).isNull());
        // A type without a picture is ignored: type 1 and its background position stay as they
        // were.
        view.updateBackGround(9);
        QCOMPARE(view.backGroundType(), 1);
        QCOMPARE(view.deviceBackground()->x(), 245);

        view.updateBackGround(4);
        QVERIFY(view.deviceImageName().endsWith(QLatin1String("vorx2_input_connected.png")));
        // The same probe for type 4: x goes from 7 back to 20 and the emptied pixmap stays empty.
        view.deviceImage()->move(7, view.deviceImage()->y());
        view.deviceImage()->setPixmap(QPixmap());
        view.updateBackGround(4);
        QCOMPARE(view.deviceImage()->x(), 20);
        QVERIFY(view.deviceImage()->pixmap(Qt::ReturnByValue).isNull());
        view.updateBackGround(3);
        QVERIFY(view.deviceImageName().endsWith(QLatin1String("vorx2_out.png")));
        view.deviceImage()->setPixmap(QPixmap());
        view.updateBackGround(3);
        QVERIFY(!view.deviceImage()->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(view.backGroundType(), 3);
    }

    // The presenter's load: the no-dongle picture the first time, the current one after,
    // and the input card from the dongle's default input each time.
    void loadPicksTheFirstPictureThenTheCurrentOne()
    {
        // Connecting the earbuds has already brought up picture 4, and still the first load() goes
        // to picture 1. What counts as the first time is therefore the call of load(), not whether
        // a picture has been chosen before. The second call finds type 5 and keeps it.
        DeviceView &view = page();
        connectEarbuds();
        QCOMPARE(view.backGroundType(), 4);
        QLabel *name = cards().inputCard()->deviceName();
        // A text no device reports, written straight into the label, so that the comparison after
        // load() proves the name was set again and not just left alone.
        name->setText(QStringLiteral("stale"));
        view.load();
        QCOMPARE(view.backGroundType(), 1);
        QCOMPARE(view.deviceImage()->x(), -100);
        QCOMPARE(name->text(), dongle()->audioInputName());
        view.updateBackGround(5);
        name->setText(QStringLiteral("stale"));
        view.load();
        QCOMPARE(view.backGroundType(), 5);
        QCOMPARE(view.deviceImage()->x(), 20);
        QVERIFY(view.deviceImageName().endsWith(QLatin1String("vorx2_input_close_mic.png")));
        QCOMPARE(name->text(), dongle()->audioInputName());
    }

    void aSecondGenerationDongleShowsTheDonglePage()
    {
        DeviceView &view = page();
        // Here the status comes before the kind, the reverse of connectEarbuds(). The page has to
        // switch once both are known, whichever arrives last.
        dongle()->setStatus(E::OPENED);
        dongle()->setEquipmentType(E::W12);
        QCOMPARE(view.stack()->currentIndex(), 2);
        QCOMPARE(cards().earbudName()->text(), QStringLiteral("Earbuds not connected"));
        QVERIFY(cards().connectButton()->isVisible());
        QVERIFY(cards().recordingEnabled());
        QVERIFY(cards().sceneCard()->isVisible());
        // Without earbuds the card is 72 high; batteryByLevel() expects 122 when they are
        // connected and the noise buttons need room.
        QCOMPARE(cards().earbudCard()->height(), 72);
        QCOMPARE(view.backGroundType(), 3);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&view, QStringLiteral("dongle-page"))));
    }

    void aFirstGenerationDongleDoesNotSwitchAndHidesTheSceneCard()
    {
        DeviceView &view = page();
        dongle()->setStatus(E::OPENED);
        dongle()->setEquipmentType(E::W11);
        // The stack stays on page 0 for this kind, so the cards checked below are not on screen.
        // The test uses isHidden(), which reports a widget's own hidden state and does not depend
        // on the page around it.
        QCOMPARE(view.stack()->currentIndex(), 0);
        dongle()->setCanRecordEnable(true);
        QVERIFY(cards().sceneCard()->isHidden());
        QCOMPARE(cards().callCard()->width(), 208);
        QCOMPARE(cards().captionCard()->width(), 208);
        dongle()->setCanRecordEnable(false);
        QVERIFY(!cards().recordingEnabled());
        dongle()->setCanRecordEnable(true);
        // Brought to the front by hand, since this kind of dongle does not switch to the page, and
        // the grab needs it laid out and shown.
        view.stack()->setCurrentIndex(2);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(view.donglePage(), QStringLiteral("first-generation-cards"))));
    }

    void searchingAndCancelling()
    {
        DeviceView &view = page();
        dongle()->setStatus(E::OPENED);
        dongle()->setEquipmentType(E::W12);
        // Created after the setup, so the captured lines begin with the click.
        LogCapture log;
        QTest::mouseClick(cards().connectButton(), Qt::LeftButton);
        QVERIFY(log.contains(QStringLiteral("startBroadcastConnect")));
        QCOMPARE(events(QStringLiteral("K0069")), 1);

        // The click only sends the request. The test plays the dongle's answer by setting the
        // broadcast flag, and that flag, not the click, turns to the search page.
        dongle()->setBroadcast(true);
        QCOMPARE(view.stack()->currentIndex(), 1);
        QCOMPARE(view.backGroundType(), 2);
        QCOMPARE(view.connectAnimation()->state(), QMovie::Running);
        QTRY_VERIFY(view.deviceImageName().isEmpty());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&view, QStringLiteral("searching"))));

        QTest::mouseClick(view.searchPage()->cancelButton(), Qt::LeftButton);
        QVERIFY(log.contains(QStringLiteral("stopBroadcastConnect")));
        QCOMPARE(events(QStringLiteral("K0070")), 1);
        // The search ends because the user cancelled it, so no toast may appear. The cancellation
        // must be forgotten with that search: the next one ends without a cancel and has to report
        // "Device not found".
        dongle()->setBroadcast(false);
        QCOMPARE(toastText(), QString());
        QCOMPARE(view.stack()->currentIndex(), 2);
        QCOMPARE(view.connectAnimation()->state(), QMovie::NotRunning);

        // A later search ends by itself: reported.
        dongle()->setBroadcast(true);
        dongle()->setBroadcast(false);
        QCOMPARE(toastText(), QStringLiteral("Device not found"));
    }

    void theSearchPagePictureFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("picture");
        QTest::newRow("ja") << "JA" << "guide_connect_vorx_0_ja.png";
        QTest::newRow("cn") << "CN" << "guide_connect_vorx_0.png";
        QTest::newRow("en") << "EN" << "guide_connect_vorx_0_en.png";
        QTest::newRow("cantonese") << "CN_CANTONESE" << "guide_connect_vorx_0_cn_cantonese.png";
        // A language without a picture of its own falls back to the name without a suffix, the
        // same one CN uses.
        QTest::newRow("other") << "FR" << "guide_connect_vorx_0.png";
    }

    void theSearchPagePictureFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, picture);
        ConfigModel::instance()->appConfig().language = language;
        // Made directly, without the device page, and only after the language is set, because each
        // row needs the picture chosen for its own language.
        connectDeviceview search;
        QCOMPARE(search.pictureName(), QStringLiteral(":/img/Resources/image/deviceView/") + picture);
        // A name can be well formed and still point to nothing. QPixmap is null when the resource
        // is missing, so this also checks that the picture is built in.
        QVERIFY(!QPixmap(search.pictureName()).isNull());
    }

    void batteryByLevel_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("charging");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("icon");
        // The higher of the two levels decides, and the rows sit on the edges: 29 is red, 30 and
        // 69 are orange, 70 is green. Levels 5 and 30 give 30. With one bud at -1 the other wins;
        // with both at -1 the text is "--" in red.
        QTest::newRow("red edge") << 29 << 10 << false << "29" << "#E04C4C" << "ic_device_power_r.png";
        QTest::newRow("orange low, higher bud wins") << 5 << 30 << false << "30" << "#E38800" << "ic_device_power_o.png";
        QTest::newRow("orange high, charging") << 69 << -1 << true << "69" << "#E38800" << "ic_device_power_ocharge.png";
        QTest::newRow("green") << -1 << 70 << false << "70" << "#00A143" << "ic_device_power_g.png";
        QTest::newRow("both unknown") << -1 << -1 << false << "--" << "#E04C4C" << "ic_device_power_r.png";
    }

    void batteryByLevel()
    {
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(bool, charging);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QFETCH(QString, icon);
        page();
        connectEarbuds();
        earbuds()->setPower(power(left, right, charging));
        QCOMPARE(cards().batteryPercent()->text(), text);
        QCOMPARE(textColour(cards().batteryPercent()), QColor(colour));
        QCOMPARE(cards().percentSign()->isVisible(), text != QLatin1String("--"));
        QCOMPARE(cards().batteryIconName(), QStringLiteral(":/img/Resources/image/") + icon);
        QCOMPARE(cards().earbudName()->text(), QStringLiteral("nerbo Ostin"));
        QCOMPARE(cards().earbudCard()->height(), 122);
        QVERIFY(cards().denoiseRow()->isVisible());
        const QImage battery = WidgetGrab::grab(cards().earbudCard(), QStringLiteral("earbud-card"));
        QVERIFY(WidgetGrab::hasContent(battery));
        // Maps a point inside the icon to the card's coordinates, because the image was grabbed
        // from the card. The tolerance of 60 accepts a drawn pixel that is not exactly the colour
        // of the text.
        const QPoint at = cards().batteryIcon()->mapTo(cards().earbudCard(), QPoint(3, 8));
        QVERIFY2(WidgetGrab::near(battery, at, QColor(colour), 60), qPrintable(WidgetGrab::pixel(battery, at).name()));
    }

    // The earbuds' kind may become known (from the cloud) after their link: the card names
    // them then, whichever came first.
    void theEarbudCardNamesTheEarbudsWhicheverOfKindAndLinkComesFirst_data()
    {
        QTest::addColumn<bool>("kindFirst");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("kind, then link") << true << int(E::H23) << "nerbo Ostin";
        QTest::newRow("link, then kind") << false << int(E::H23) << "nerbo Ostin";
        // The second kind has another name, which shows that the card takes the name from the
        // reported kind and does not use a fixed one.
        QTest::newRow("link, then another kind") << false << int(E::H42) << "nerbo Vebbit";
    }
    void theEarbudCardNamesTheEarbudsWhicheverOfKindAndLinkComesFirst()
    {
        QFETCH(bool, kindFirst);
        QFETCH(int, kind);
        QFETCH(QString, name);
        page();
        // Written out step by step because connectEarbuds() sets the kind before the link, and
        // here the order is what varies.
        dongle()->setEquipmentType(E::W12);
        dongle()->setStatus(E::OPENED);
        dongle()->setAudioInput(true, QStringLiteral("Quillor"));
        dongle()->setAudioOutput(true, QStringLiteral("Quillor"));
        if (kindFirst)
            earbuds()->setEquipmentType(E::EquipmentType(kind));
        dongle()->setStatus(E::SPP_CONNECTED);
        if (!kindFirst) {
            // The name must not be there yet. Otherwise the last check could pass without the
            // later kind having changed anything.
            QVERIFY(cards().earbudName()->text() != name);
            earbuds()->setEquipmentType(E::EquipmentType(kind));
        }
        QCOMPARE(cards().earbudName()->text(), name);
    }

    void earbudCardStates_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("solutions");
        QTest::newRow("connection failed") << int(E::SPP_CONN_ERR) << "Connection exception" << true;
        QTest::newRow("network error") << int(E::SPP_NET_ERR) << "Failed to get the earbud info" << true;
        QTest::newRow("not in stock") << int(E::SPP_NO_STOCK) << "Failed to get the earbud info" << true;
    }

    void earbudCardStates()
    {
        QFETCH(int, status);
        QFETCH(QString, name);
        QFETCH(bool, solutions);
        DeviceView &view = page();
        dongle()->setEquipmentType(E::W12);
        dongle()->setStatus(E::OPENED);
        dongle()->setStatus(E::EquipmentStatus(status));
        QCOMPARE(view.stack()->currentIndex(), 2);
        QCOMPARE(cards().earbudName()->text(), name);
        QCOMPARE(cards().solutionsButton()->isVisible(), solutions);
        QVERIFY(cards().batteryIcon()->isHidden());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(cards().earbudCard(), QStringLiteral("state"))));
        QTest::mouseClick(cards().solutionsButton(), Qt::LeftButton);
        // Searched below the dongle page only, since the device view keeps a list of connection
        // error dialogs of its own. A failed connection must lead to the one dialog class, and
        // both failures to get the information to the other.
        const QList<GuideErrSppDialog *> spp = cards().findChildren<GuideErrSppDialog *>();
        const QList<DeviceNoInfoDialog *> noInfo = cards().findChildren<DeviceNoInfoDialog *>();
        if (status == E::SPP_CONN_ERR) {
            QCOMPARE(spp.size(), 1);
            QVERIFY(spp.first()->isVisible());
            QVERIFY(noInfo.isEmpty());
        } else {
            QCOMPARE(noInfo.size(), 1);
            QVERIFY(noInfo.first()->isVisible());
            QVERIFY(spp.isEmpty());
        }
    }

    void theEarbudCardOpensTheEarbudSettingsOnlyWhenConnected()
    {
        page();
        dongle()->setEquipmentType(E::W12);
        dongle()->setStatus(E::OPENED);
        // The point near the corner hits the card itself. A press in the middle could land on a
        // child such as the connect button, which handles its own clicks.
        QTest::mouseClick(cards().earbudCard(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(cards().headDialog()->isHidden());
        connectEarbuds();
        QTest::mouseClick(cards().earbudCard(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(cards().headDialog()->isVisible());
        cards().headDialog()->closePop();
    }

    void theRecordingCardOpensANewSetupDialogEachTime()
    {
        page();
        QTest::mouseClick(cards().recordingCard(), Qt::LeftButton, {}, QPoint(2, 2));
        // The guarded pointer becomes null when the dialog is destroyed, so the test can wait for
        // close() to delete it. Deletion may need a turn of the event loop, hence the waiting
        // check. The dongle's dialog behaves differently: closing only hides it.
        QPointer<RecordSettingDialog> first = cards().recordSettingDialog();
        QVERIFY(first && first->isVisible());
        first->close();
        QTRY_VERIFY(first.isNull());
        QTest::mouseClick(cards().recordingCard(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(cards().recordSettingDialog() && cards().recordSettingDialog()->isVisible());
        cards().recordSettingDialog()->close();
    }

    // A mode card takes its own press: the recording card around it opens no setup dialog,
    // whether the card starts a recording, is refused or ignores the click.
    void aModeCardPressOpensNoSetupDialog_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("earbuds");
        QTest::addColumn<int>("status"); // the record status afterwards
        QTest::addColumn<QString>("toast");
        // Each row gives the card, whether the cards are enabled, whether earbuds are connected,
        // and the expected status and toast. A disabled card stays silent even with earbuds
        // connected; an enabled one without them is refused with a message.
        QTest::newRow("caption card starts") << "captionCard" << true << true << int(E::RS_CAPTION) << "";
        QTest::newRow("scene card refused") << "sceneCard" << true << false << int(E::RS_IDLE) << "Earbuds not connected";
        QTest::newRow("call card disabled") << "callCard" << false << true << int(E::RS_IDLE) << "";
        QTest::newRow("scene card disabled") << "sceneCard" << false << true << int(E::RS_IDLE) << "";
    }
    void aModeCardPressOpensNoSetupDialog()
    {
        QFETCH(QString, card);
        QFETCH(bool, enabled);
        // Inside this test the fetched flag hides the helper function of the same name, so the
        // earbuds model has to be reached through connectEarbuds().
        QFETCH(bool, earbuds);
        QFETCH(int, status);
        QFETCH(QString, toast);
        page();
        if (earbuds) {
            connectEarbuds();
        } else {
            dongle()->setEquipmentType(E::W12);
            dongle()->setStatus(E::SPP_DISCONNECTED);
        }
        // Called after the connection steps, so that nothing they do to the cards can undo the
        // state the row asks for.
        cards().refreshStartEnable(enabled);
        // The card is found by its object name, so the strings in the data rows must match the
        // names given to the widgets.
        auto *target = cards().findChild<recordCard *>(card);
        QVERIFY(target && target->isVisible());
        QSignalSpy clicks(target, &recordCard::clicked);
        QTest::mouseClick(target, Qt::LeftButton);
        // The signal comes once even for a disabled card. Ignoring the click is thus left to the
        // page that receives the signal, not to the card.
        QCOMPARE(clicks.size(), 1);
        QVERIFY(!cards().recordSettingDialog());
        QCOMPARE(int(dongle()->recordStatus()), status);
        QCOMPARE(toastText(), toast);
        // The rest of the recording card still opens it.
        QTest::mouseClick(cards().recordingCard(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(cards().recordSettingDialog());
        cards().recordSettingDialog()->close();
    }

    // The device cards have no reaction of their own: a press on one is the dongle card's.
    void aDeviceCardPressOpensTheDongleSettings_data()
    {
        QTest::addColumn<bool>("input");
        QTest::newRow("input card") << true;
        QTest::newRow("output card") << false;
    }
    void aDeviceCardPressOpensTheDongleSettings()
    {
        QFETCH(bool, input);
        page();
        connectEarbuds();
        inputDeviceviewCard *card = input ? cards().inputCard() : cards().outputCard();
        QVERIFY(!cards().pairDialog() || cards().pairDialog()->isHidden());
        // Aimed at the middle of the card, 8 pixels above its lower edge, so that the press lands
        // on the card and not on its rectify button. The card passes it on to the dongle card
        // around it.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 8));
        QVERIFY(cards().pairDialog());
        QTRY_VERIFY(cards().pairDialog()->isVisible());
        cards().pairDialog()->closePop();
    }

    // The earbuds' game mode reaches their settings dialog through the view's signal, whose
    // result the relay has no use for.
    void theEarbudsGameModeReachesTheirSettingsDialog()
    {
        const QMetaObject &meta = inputDeviceView::staticMetaObject;
        // The lookup gives -1 when no signal has exactly this signature, and method() then returns
        // an invalid object, which the next check catches.
        const QMetaMethod signal = meta.method(meta.indexOfSignal("setGameswitch(bool)"));
        QVERIFY(signal.isValid());
        QCOMPARE(signal.returnType(), int(QMetaType::Bool));

        page();
        connectEarbuds();
        // The mode is first set to off so that switching it on is a real change. The toast is
        // hidden after that, so the text checked below can come only from the second change.
        earbuds()->setGameMode(false);
        headSettingDialog *dialog = cards().headDialog();
        QVERIFY(dialog);
        hideToast();
        earbuds()->setGameMode(true);
        QCOMPARE(dialog->gameValue()->text(), QStringLiteral("Enable"));
        QCOMPARE(toastText(), QStringLiteral("Enabled. The latency will be reduced"));
        earbuds()->setGameMode(false);
        QCOMPARE(dialog->gameValue()->text(), QStringLiteral("Close"));
    }

    void theLanguageStripHasRoomByLanguage_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<int>("room");
        QTest::newRow("english") << "EN" << 200;
        QTest::newRow("japanese") << "JA" << 250;
    }

    void theLanguageStripHasRoomByLanguage()
    {
        QFETCH(QString, interface);
        QFETCH(int, room);
        // Written before page() is called, because the room for the strip has to be known when the
        // page is built. init() does not touch this setting, so the last line of the test empties
        // it again.
        VorxSetting::instance()->setValue(QStringLiteral("sys"), QStringLiteral("current_language"), interface);
        page().stack()->setCurrentIndex(2);
        MoreLanguageInfo language;
        QList<MoreLanguageInfo> many;
        for (const char *name : {"English", "Japanese", "Chinese", "Cantonese", "French", "German"}) {
            language.name = QString::fromLatin1(name);
            many << language;
        }
        // Through the configuration model, which earlier pages (gone by now) also heard.
        ConfigModel::instance()->setRecordLanguages(many);
        // Six names need more than the room, so the strip stops at 200 or 250 and shows its
        // overlay. A single name leaves it narrower than that.
        QCOMPARE(cards().languageStrip()->labels().size(), 6);
        QCOMPARE(cards().languageStrip()->width(), room);
        QVERIFY(!cards().languageStrip()->overlay()->isHidden());
        cards().onRecordLanguagesChanged(many.mid(0, 1));
        QCOMPARE(cards().languageStrip()->labels().size(), 1);
        QVERIFY(cards().languageStrip()->width() < room);
        // While recording, or with nothing, the strip stays as it is.
        cards().onRecordLanguagesChanged({});
        // An empty list is no order to clear the strip: the one label from the step before stays.
        QCOMPARE(cards().languageStrip()->labels().size(), 1);
        dongle()->setRecordStatus(E::RS_SCENE, false);
        QVERIFY(VorxManager::instance()->isRecording());
        cards().onRecordLanguagesChanged(many.mid(1, 3));
        // The list that came during the recording is dropped, not kept for later: back in idle
        // there is still one label. Its text must be "English", because the refused list starts
        // with "Japanese".
        dongle()->setRecordStatus(E::RS_IDLE, false);
        QCOMPARE(cards().languageStrip()->labels().size(), 1);
        auto *kept = qobject_cast<QLabel *>(cards().languageStrip()->labels().first());
        QVERIFY(kept);
        QCOMPARE(kept->text(), QStringLiteral("English"));
        cards().onRecordLanguagesChanged(many.mid(1, 3));
        QCOMPARE(cards().languageStrip()->labels().size(), 3);
        VorxSetting::instance()->setValue(QStringLiteral("sys"), QStringLiteral("current_language"), QString());
    }

    void aCallThatBeginsDuringADelayedCallRecording_data()
    {
        QTest::addColumn<bool>("tip");
        QTest::newRow("with the prompt") << true;
        QTest::newRow("without the prompt") << false;
    }

    void aCallThatBeginsDuringADelayedCallRecording()
    {
        QFETCH(bool, tip);
        page();
        connectEarbuds();
        VorxSetting::instance()->setCommonValue(QStringLiteral("play_tip_enable"), tip ? QStringLiteral("1") : QStringLiteral("0"));
        // The user has asked for a call recording before there is a call. When the call begins,
        // the setting decides: with the prompt the status waits until the user answers, without it
        // the recording starts at once.
        dongle()->setRecordStatus(E::RS_DELAY_CALL, false);
        dongle()->setCalling(true);
        if (tip) {
            QVERIFY(cards().recordingPrompt()->isVisible());
            QCOMPARE(dongle()->recordStatus(), E::RS_DELAY_CALL);
            // Stopping the countdown gives up the waiting recording, so the status returns to idle
            // and there is nothing left to stop.
            QTest::mouseClick(cards().recordingPrompt()->findChild<QWidget *>(QStringLiteral("countdown-stop")), Qt::LeftButton);
            QCOMPARE(dongle()->recordStatus(), E::RS_IDLE);
        } else {
            QVERIFY(cards().recordingPrompt()->isHidden());
            QCOMPARE(dongle()->recordStatus(), E::RS_CALL);
            VorxManager::instance()->stopRecord();
        }
        // init() does not reset this setting, so it is switched on again for the tests that
        // follow.
        VorxSetting::instance()->setCommonValue(QStringLiteral("play_tip_enable"), QStringLiteral("1"));
    }

    void eachConnectionErrorShowsANewDialog()
    {
        DeviceView &view = page();
        dongle()->setEquipmentType(E::W12);
        dongle()->setStatus(E::SPP_CONN_ERR);
        QCOMPARE(view.sppErrorDialogs().size(), 1);
        QVERIFY(view.sppErrorDialogs().first()->isVisible());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(view.sppErrorDialogs().first(), QStringLiteral("connection-error"))));
        // Leaving the error state in between makes the second error a change of status. The first
        // dialog is not reused: the view's list grows to 2.
        dongle()->setStatus(E::OPENED);
        dongle()->setStatus(E::SPP_CONN_ERR);
        QCOMPARE(view.sppErrorDialogs().size(), 2);
    }

    void unknownEarbudKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("other maker") << int(E::OTHER);
        QTest::newRow("minus one") << -1;
        QTest::newRow("101") << 101;
    }

    void unknownEarbudKinds()
    {
        QFETCH(int, type);
        DeviceView &view = page();
        // The slot is called directly because -1 and 101 are raw numbers a report could carry, not
        // named kinds. The models stay untouched.
        view.onConnectDevicePropertyIDChanged(E::DEVICE_TYPE, QVariant(0), QVariant(type));
        QCOMPARE(view.stack()->currentIndex(), 2);
        QCOMPARE(cards().earbudName()->text(), QStringLiteral("Unknown device"));
        // A known kind in the report does not rename the card by itself. The dongle is still
        // unplugged and the earbuds model holds no known kind, so the card keeps "Unknown device".
        view.onConnectDevicePropertyIDChanged(E::DEVICE_TYPE, QVariant(0), QVariant(int(E::H23)));
        QCOMPARE(cards().earbudName()->text(), QStringLiteral("Unknown device"));
    }

    void theFirstUseGuideOpensOnce()
    {
        // Overrides the "1" from init(), and must come before the earbuds connect, because the
        // link is what opens the guide.
        setCommon("guide_over", QStringLiteral("0"));
        DeviceView &view = page();
        connectEarbuds();
        QList<DeviceUseHelperDialog *> guides = view.findChildren<DeviceUseHelperDialog *>();
        QCOMPARE(guides.size(), 1);
        QVERIFY(guides.first()->isVisible());
        QVERIFY(guides.first()->welcomePanel()->isVisible());
        // The flag is stored as soon as the guide opens, not when it is closed. The second link
        // further down therefore opens no new one, and the count falls to 0 once the closed guide
        // has been deleted.
        QCOMPARE(common("guide_over"), QStringLiteral("1"));
        guides.first()->closePop();
        dongle()->setStatus(E::OPENED);
        dongle()->setStatus(E::SPP_CONNECTED);
        QTRY_COMPARE(view.findChildren<DeviceUseHelperDialog *>().size(), 0);
    }

    void muteShowsTheMutedPicture()
    {
        DeviceView &view = page();
        connectEarbuds();
        QCOMPARE(view.backGroundType(), 4);
        dongle()->setMute(true);
        QCOMPARE(view.backGroundType(), 5);
        QVERIFY(cards().inputCard()->micOffMark()->isVisible());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(&view, QStringLiteral("muted"))));
        dongle()->setMute(false);
        QCOMPARE(view.backGroundType(), 4);
        QVERIFY(cards().inputCard()->micOffMark()->isHidden());
    }

    void theInputCardWarnsAndRectifies()
    {
        page();
        connectEarbuds();
        // A device that is not the dongle's, while own earbuds are connected: the card shows its
        // name, offers the rectify button and logs K0072 once.
        dongle()->setAudioInput(false, QStringLiteral("Built-in Microphone"));
        inputDeviceviewCard *card = cards().inputCard();
        QCOMPARE(card->deviceName()->text(), QStringLiteral("Built-in Microphone"));
        QVERIFY(card->rectifyButton()->isVisible());
        QCOMPARE(eventValues(QStringLiteral("K0072")), QStringList{QStringLiteral("{\"reason\":\"\"}")});
        // The same values given to the page directly. Each such update logs its own row, so the
        // count goes to 2 although the card looks the same.
        cards().updateInput(false, QStringLiteral("Built-in Microphone"));
        QCOMPARE(events(QStringLiteral("K0072")), 2);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(cards().dongleCard(), QStringLiteral("input-warning"))));

        QTest::mouseClick(card->rectifyButton(), Qt::LeftButton);
        QCOMPARE(events(QStringLiteral("K0073")), 1);
        QVERIFY(card->errDialog()->isVisible());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(card->errDialog(), QStringLiteral("sound-help"))));
        card->errDialog()->closePop();
        QTest::mouseClick(card->rectifyButton(), Qt::LeftButton);
        QVERIFY(card->errDialog()->isVisible());
        // The help dialog is built once and shown again on the second click, while the click event
        // is logged each time.
        QCOMPARE(card->errDialog()->buildCount(), 1);
        QCOMPARE(events(QStringLiteral("K0073")), 2);

        // Back to the dongle: normal look, its dialog closed.
        dongle()->setAudioInput(true, QStringLiteral("Quillor"));
        QVERIFY(card->rectifyButton()->isHidden());
        QVERIFY(card->errDialog()->isHidden());
    }

    void deviceCardWarnings_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<int>("dongleType");
        QTest::addColumn<int>("earbudType");
        QTest::addColumn<QString>("autoStart");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("event");
        // The input card warns when earbuds are known or automatic start is on, with K0072 in the
        // first case and K0076 in the second. The output card warns with K0074 when earbuds are
        // known, or with a first-generation dongle even without them.
        QTest::newRow("input, no earbuds, no auto start") << true << int(E::W12) << int(E::UNKNOW) << "0" << false << "";
        QTest::newRow("input, no earbuds, auto start") << true << int(E::W12) << int(E::UNKNOW) << "1" << true << "K0076";
        QTest::newRow("input, earbuds") << true << int(E::W12) << int(E::H23) << "0" << true << "K0072";
        QTest::newRow("output, second generation, no earbuds") << false << int(E::W12) << int(E::UNKNOW) << "0" << false << "";
        QTest::newRow("output, second generation, earbuds") << false << int(E::W12) << int(E::H23) << "0" << true << "K0074";
        QTest::newRow("output, first generation") << false << int(E::W11) << int(E::UNKNOW) << "0" << true << "K0074";
    }

    void deviceCardWarnings()
    {
        QFETCH(bool, input);
        QFETCH(int, dongleType);
        QFETCH(int, earbudType);
        QFETCH(QString, autoStart);
        QFETCH(bool, warning);
        QFETCH(QString, event);
        page();
        dongle()->setEquipmentType(E::EquipmentType(dongleType));
        earbuds()->setEquipmentType(E::EquipmentType(earbudType));
        setCommon("switch_record_auto_start", autoStart);
        // Setting the kinds may log events too. Emptying the table here leaves just what the one
        // update below writes.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        if (input)
            cards().updateInput(false, QStringLiteral("Other"));
        else
            cards().updateOutput(false, QStringLiteral("Other"));
        inputDeviceviewCard *card = input ? cards().inputCard() : cards().outputCard();
        // Uses isHidden() because the dongle page need not be the one on screen here, and
        // isVisible() would then be false whatever the card decided.
        QCOMPARE(!card->rectifyButton()->isHidden(), warning);
        // Counts the rows of every id, so a second, unexpected event fails the row even when the
        // expected one is there.
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code")).size(), event.isEmpty() ? 0 : 1);
        if (!event.isEmpty())
            QCOMPARE(events(event), 1);
    }

    void rectifyWithoutOwnEarbudsOpensTheOtherHelp_data()
    {
        QTest::addColumn<bool>("input");
        QTest::newRow("input") << true;
        QTest::newRow("output") << false;
    }

    void rectifyWithoutOwnEarbudsOpensTheOtherHelp()
    {
        QFETCH(bool, input);
        page();
        inputDeviceviewCard *card = input ? cards().inputCard() : cards().outputCard();
        // Nothing has raised a warning here, so the button is shown by hand. Without own earbuds,
        // both cards log K0077 and open the help for disconnected earbuds in place of the usual
        // one.
        card->rectifyButton()->show();
        QTest::mouseClick(card->rectifyButton(), Qt::LeftButton);
        QCOMPARE(eventValues(QStringLiteral("K0077")), QStringList{QStringLiteral("{\"reason\":\"\"}")});
        QVERIFY(card->disconnectedErrDialog()->isVisible());
        QVERIFY(card->errDialog()->isHidden());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(card->disconnectedErrDialog(), QStringLiteral("help"))));
        card->closeErrDialogs();
        QVERIFY(card->disconnectedErrDialog()->isHidden());
    }

    void rectifyOnTheOutputCardWithOwnEarbuds()
    {
        page();
        connectEarbuds();
        cards().outputCard()->rectifyButton()->show();
        QTest::mouseClick(cards().outputCard()->rectifyButton(), Qt::LeftButton);
        QCOMPARE(events(QStringLiteral("K0075")), 1);
        // Input and output log different ids for the same click, K0073 and K0075; this makes sure
        // the output card does not use the input's.
        QCOMPARE(events(QStringLiteral("K0073")), 0);
    }

    void noiseButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("toast");
        // The button's place and the mode number are not the same thing: button 0 sends mode 3,
        // while buttons 1 and 2 send their own number.
        QTest::newRow("disable") << 0 << 3 << "Noise canceling disabled";
        QTest::newRow("noise canceling") << 1 << 1 << "Noise canceling enabled";
        QTest::newRow("transparency") << 2 << 2 << "Transparency mode enabled";
    }

    void noiseButtons()
    {
        QFETCH(int, button);
        QFETCH(int, mode);
        QFETCH(QString, toast);
        page();
        connectEarbuds();
        // A report nobody asked for changes the tabs silently.
        cards().updateDenoise(mode);
        QCOMPARE(toastText(), QString());
        LogCapture log;
        QTest::mouseClick(cards().denoiseButton(button), Qt::LeftButton);
        QVERIFY(log.contains(QStringLiteral("setHeadsetDenoise=%1").arg(mode)));
        QCOMPARE(toastText(), QString());
        // The toast waits for a report of the mode that was asked for. Mode 7 does not match, so
        // nothing appears and the request stays open; the matching report then shows the text and
        // closes it. The same report once more is silent again.
        cards().updateDenoise(7);
        QCOMPARE(toastText(), QString());
        cards().updateDenoise(mode);
        QCOMPARE(toastText(), toast);
        QVERIFY(cards().denoiseButton(button)->styleSheet().contains(QLatin1String("#111111")));
        hideToast();
        cards().updateDenoise(mode);
        QCOMPARE(toastText(), QString());
    }

    void aCaptionRecordingSwitchesTheShell_data()
    {
        QTest::addColumn<QString>("subtitles");
        QTest::addColumn<QString>("target");
        QTest::newRow("caption window") << "1" << "SUSPEND";
        QTest::newRow("recording screen") << "0" << "RECORD";
    }

    void aCaptionRecordingSwitchesTheShell()
    {
        QFETCH(QString, subtitles);
        QFETCH(QString, target);
        setCommon("music_record_auto_subtitle_model", subtitles);
        DeviceView &view = page();
        connectEarbuds();
        dongle()->setCanRecordEnable(true);
        QSignalSpy switches(&view, &DeviceView::onSwitch);
        // Taken before the click because init() clears only the event table, so recordings of
        // earlier tests may still have rows. The check is for one row more, not for a fixed
        // number.
        const int records = StoreFixture::rows(QStringLiteral("SELECT * FROM t_record")).size();
        QTest::mouseClick(cards().captionCard(), Qt::LeftButton);
        QCOMPARE(dongle()->recordStatus(), E::RS_CAPTION);
        // The recording manager the page made opens the recording's row.
        QTRY_COMPARE(StoreFixture::rows(QStringLiteral("SELECT * FROM t_record")).size(), records + 1);
        QCOMPARE(switches.size(), 1);
        QCOMPARE(switches.first().at(0).toString(), target);
        QCOMPARE(switches.first().at(1).toString(), QStringLiteral("MAIN"));
        VorxManager::instance()->stopRecord();
    }

    void aRefusedStartIsARedToast()
    {
        DeviceView &view = page();
        dongle()->setEquipmentType(E::W12);
        dongle()->setStatus(E::SPP_DISCONNECTED);
        // Enabled by hand so that the click gets as far as the check for earbuds. A disabled card
        // would ignore it, as the end of the test shows.
        cards().refreshStartEnable(true);
        QSignalSpy switches(&view, &DeviceView::onSwitch);
        QTest::mouseClick(cards().sceneCard(), Qt::LeftButton);
        QCOMPARE(toastText(), QStringLiteral("Earbuds not connected"));
        QCOMPARE(switches.size(), 0);
        QCOMPARE(dongle()->recordStatus(), E::RS_IDLE);
        // Disabled cards ignore clicks.
        hideToast();
        cards().refreshStartEnable(false);
        QTest::mouseClick(cards().sceneCard(), Qt::LeftButton);
        QCOMPARE(toastText(), QString());
    }

    void recordStatusSwitches_data()
    {
        QTest::addColumn<int>("oldStatus");
        QTest::addColumn<int>("newStatus");
        QTest::addColumn<int>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        // Only a delayed call that turns into a real one with captions goes to SUSPEND, and with
        // an empty parent. The other starts go to RECORD under MAIN, and pausing or returning to
        // idle switches nothing.
        QTest::newRow("call after delay, captions") << int(E::RS_DELAY_CALL) << int(E::RS_CALL) << int(E::PT_CAPTIONS) << "SUSPEND" << "";
        QTest::newRow("call after delay, normal") << int(E::RS_DELAY_CALL) << int(E::RS_CALL) << int(E::PT_NORMAL) << "RECORD" << "MAIN";
        QTest::newRow("call from idle, captions") << int(E::RS_IDLE) << int(E::RS_CALL) << int(E::PT_CAPTIONS) << "RECORD" << "MAIN";
        QTest::newRow("scene") << int(E::RS_IDLE) << int(E::RS_SCENE) << int(E::PT_NORMAL) << "RECORD" << "MAIN";
        QTest::newRow("pause") << int(E::RS_CALL) << int(E::RS_PAUSE) << int(E::PT_NORMAL) << "" << "";
        QTest::newRow("idle") << int(E::RS_CALL) << int(E::RS_IDLE) << int(E::PT_NORMAL) << "" << "";
    }

    void recordStatusSwitches()
    {
        QFETCH(int, oldStatus);
        QFETCH(int, newStatus);
        QFETCH(int, present);
        QFETCH(QString, name);
        QFETCH(QString, parent);
        DeviceView &view = page();
        VorxManager::instance()->setPresentType(E::PresentType(present));
        QSignalSpy switches(&view, &DeviceView::onSwitch);
        // The change is reported straight to the slot, so no recording really starts. The present
        // type is put back right after it, before the checks, because a failed check or the early
        // return would leave the shared controller changed.
        view.onPropertyIDChanged(E::RECORD_STATUS, QVariant(oldStatus), QVariant(newStatus));
        VorxManager::instance()->setPresentType(E::PT_NORMAL);
        if (name.isEmpty()) {
            QCOMPARE(switches.size(), 0);
            return;
        }
        QCOMPARE(switches.size(), 1);
        QCOMPARE(switches.first().at(0).toString(), name);
        QCOMPARE(switches.first().at(1).toString(), parent);
    }

    void theCallCardAsksFirstDuringACall()
    {
        page();
        connectEarbuds();
        dongle()->setCanRecordEnable(true);
        dongle()->setCalling(true);
        // The setting is remembered and written back at the end, since init() does not restore it.
        const bool tipWas = SystemConfig::playtipEnable();
        VorxSetting::instance()->setCommonValue(QStringLiteral("play_tip_enable"), QStringLiteral("1"));
        QVERIFY(SystemConfig::playtipEnable());
        QTest::mouseClick(cards().callCard(), Qt::LeftButton);
        RecordingStartDialog *prompt = cards().recordingPrompt();
        QVERIFY(prompt->isVisible());
        // The click has only asked: recording does not begin until the prompt is answered. The
        // test then sets the delayed state itself and stops the countdown, which has to lead back
        // to idle.
        QCOMPARE(dongle()->recordStatus(), E::RS_IDLE);
        dongle()->setRecordStatus(E::RS_DELAY_CALL, false);
        QTest::mouseClick(prompt->findChild<QWidget *>(QStringLiteral("countdown-stop")), Qt::LeftButton);
        QCOMPARE(dongle()->recordStatus(), E::RS_IDLE);
        VorxSetting::instance()->setCommonValue(QStringLiteral("play_tip_enable"), tipWas ? QStringLiteral("1") : QStringLiteral("0"));
    }

    void theBadgeFollowsTheAnnouncement()
    {
        DeviceView &view = page();
        setCommon("vorx_last_version", QStringLiteral("1.9"));
        setCommon("updateprogress_to_vorx_setting", QString());
        // The announced 1.10 is newer than the dongle's 1.9 when the parts are compared as
        // numbers, so the badge is due. The empty flag above says it has not been announced yet.
        setCommon("updateprogress_down_load_url", QStringLiteral("{\"version\":\"1.10\",\"remark\":\"\",\"url\":\"\"}"));
        dongle()->setVersion(QStringLiteral("1.9"));
        dongle()->setVersion(QStringLiteral("1.9.0"));
        // Right after the version reports the badge is still hidden; it comes when the
        // announcement interval has passed. The flag then reads "false", due but not seen, and
        // opening the dongle's dialog turns it to "true".
        QVERIFY(cards().newVersionBadge()->isHidden());
        QTRY_VERIFY(!cards().newVersionBadge()->isHidden());
        QCOMPARE(common("updateprogress_to_vorx_setting"), QStringLiteral("false"));
        view.stack()->setCurrentIndex(2);
        const QImage card = WidgetGrab::grab(cards().dongleCard(), QStringLiteral("badge"));
        // Three pixels from the left edge at half height lies on the badge's red ground, mapped to
        // the card because the image shows the card.
        const QPoint at = cards().newVersionBadge()->mapTo(cards().dongleCard(), QPoint(3, cards().newVersionBadge()->height() / 2));
        QVERIFY2(WidgetGrab::near(card, at, QColor(0xdf, 0x3b, 0x3b)), qPrintable(WidgetGrab::pixel(card, at).name()));

        ClickWidget *dongleCard = cards().dongleCard();
        QTest::mouseClick(dongleCard, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(cards().pairDialog()->isVisible());
        QVERIFY(cards().newVersionBadge()->isHidden());
        QCOMPARE(common("updateprogress_to_vorx_setting"), QStringLiteral("true"));
        cards().pairDialog()->closePop();
    }

    void setNewVersionRules_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("older announcement than the stored") << "1.9" << "1.10" << "" << "1.9" << true << "1.10";
        // The dongle already has 1.10, and as numbers that is later than 1.9, so there is no badge
        // and the stored announcement is cleared. Compared as text, "1.10" would come before "1.9"
        // and a badge would appear.
        QTest::newRow("numbers, not text") << "1.10" << "1.9" << "" << "1.9" << false << "";
        QTest::newRow("empty argument, announcement stored") << "1.10" << "1.10" << "" << "" << true << "";
        QTest::newRow("equal, due") << "1.9" << "1.10" << "false" << "1.10" << true << "1.10";
        QTest::newRow("equal, seen") << "1.9" << "1.10" << "true" << "1.10" << false << "1.10";
        // With equal versions the stored flag decides: "false" shows the badge, "true" does not.
        // When the flag is empty, the dongle's own version is compared: 1.9 is older than 1.10, so
        // the badge shows. In the next row it is equal, so the announcement is cleared.
        QTest::newRow("equal, first announcement, dongle older") << "1.9" << "1.10" << "" << "1.10" << true << "1.10";
        QTest::newRow("equal, first announcement, dongle up to date") << "1.10" << "1.10" << "" << "1.10" << false << "";
        QTest::newRow("nothing announced") << "1.9" << "" << "" << "" << false << "";
    }

    void setNewVersionRules()
    {
        QFETCH(QString, last);
        QFETCH(QString, stored);
        QFETCH(QString, due);
        QFETCH(QString, version);
        QFETCH(bool, badge);
        QFETCH(QString, storedAfter);
        page();
        setCommon("vorx_last_version", last);
        setCommon("updateprogress_down_load_url",
                  stored.isEmpty() ? QString() : QStringLiteral("{\"version\":\"%1\"}").arg(stored));
        setCommon("updateprogress_to_vorx_setting", due);
        cards().setNewVersion(version);
        QCOMPARE(!cards().newVersionBadge()->isHidden(), badge);
        const QString json = common("updateprogress_down_load_url");
        // Peels the version out by removing the text around it, so {"version":"1.10"} becomes
        // 1.10. This works because the test stored exactly that shape and it is either kept or
        // emptied.
        QCOMPARE(json.isEmpty() ? QString() : QString(json).remove(QStringLiteral("{\"version\":\"")).remove(QStringLiteral("\"}")),
                 storedAfter);
    }

    void versionsCompareByNumber_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("1.9 < 1.10") << "1.9" << "1.10" << -1;
        QTest::newRow("1.10 > 1.9") << "1.10" << "1.9" << 1;
        QTest::newRow("equal") << "2.0.1" << "2.0.1" << 0;
        QTest::newRow("empty before any") << "" << "1.0" << -1;
        // "1.9b" has a part that is not a number, so both are compared as text. The first
        // difference is '9' against '1', which makes it the later one, although 9 is less than 10.
        QTest::newRow("text when not numeric") << "1.9b" << "1.10" << 1;
    }

    void versionsCompareByNumber()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // Compared for equality, so the function must return exactly -1, 0 or 1, not just a value
        // with the right sign.
        QCOMPARE(inputDeviceView::compareVersions(a, b), order);
    }

    void theFirmwareRequestReachesTheShell()
    {
        DeviceView &view = page();
        QSignalSpy switches(&view, &DeviceView::onSwitch);
        // Emits the dialog's signal in place of a click on it. What is tested is the way from the
        // dialog through the dongle page to the view, with both names unchanged.
        emit cards().pairDialog()->sg_switchView(QStringLiteral("FIRMWAREUPGRADE"), QStringLiteral("MAIN"));
        QCOMPARE(switches.size(), 1);
        QCOMPARE(switches.first().at(0).toString(), QStringLiteral("FIRMWAREUPGRADE"));
        QCOMPARE(switches.first().at(1).toString(), QStringLiteral("MAIN"));
    }

    void aClosedDongleDialogIsMadeAnew()
    {
        page();
        QPointer<PairManageDialog> first = cards().pairDialog();
        QTest::mouseClick(cards().dongleCard(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(first->isVisible());
        first->close(); // as the window system closes it: only hidden
        // Carries out deletions that are still queued. If close() had asked for one, the pointer
        // would be null now; since it is not, closing only hid the dialog and the next click shows
        // the same one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first && !first->isVisible());
        QTest::mouseClick(cards().dongleCard(), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(cards().pairDialog(), first.data());
        QVERIFY(first->isVisible());
        first->closePop();
        delete first.data(); // gone some other way
        // The dialog no longer exists, so the page must notice this and build another one instead
        // of using the old pointer.
        QTest::mouseClick(cards().dongleCard(), Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(cards().pairDialog());
        QVERIFY(cards().pairDialog()->isVisible());
        QSignalSpy switches(m_view.get(), &DeviceView::onSwitch);
        emit cards().pairDialog()->sg_switchView(QStringLiteral("FIRMWAREUPGRADE"), QStringLiteral("MAIN"));
        // The new dialog has to be connected to the view like the first, and just once: a missing
        // connection would give 0 here and a doubled one 2.
        QCOMPARE(switches.size(), 1);
        cards().pairDialog()->closePop();
    }

    void theEarbudNameIsPlainText()
    {
        page();
        // These names come from outside the page. With Qt's automatic format a name that looks
        // like markup would be rendered as such; plain text shows it as it is.
        QCOMPARE(cards().earbudName()->textFormat(), Qt::PlainText);
        QCOMPARE(cards().inputCard()->deviceName()->textFormat(), Qt::PlainText);
    }

    void rightPressesEmitNothing()
    {
        page();
        QSignalSpy card(cards().callCard(), &recordCard::clicked);
        QSignalSpy device(cards().inputCard(), &inputDeviceviewCard::clicked);
        // Presses without a release, because these cards send their signal on the press. The right
        // button gives none, and the left one gives one for each card, 2 in total.
        QTest::mousePress(cards().callCard(), Qt::RightButton);
        QTest::mousePress(cards().inputCard(), Qt::RightButton);
        QCOMPARE(card.size() + device.size(), 0);
        QTest::mousePress(cards().callCard(), Qt::LeftButton);
        QTest::mousePress(cards().inputCard(), Qt::LeftButton);
        QCOMPARE(card.size() + device.size(), 2);
    }
};

// The moc include below has to stay. The class with Q_OBJECT is defined in this source file, so
// its generated code, with the slot table in which Qt Test finds the tests, is compiled here.
NERBO_UI_TEST_MAIN(TestDeviceView)
#include "tst_deviceview.moc"
