/*
 * Drives a real MainView from outside and checks what a user or another module would see. Each
 * test opens a fresh window through open(), adds pages by name, then sends signals, clicks or keys
 * and reads back geometry, stack indexes, toasts, log lines and stored settings. Settings, the
 * database, the toast and the dongle model are process-wide singletons that outlive the window, so
 * init() puts back the values that steer a start and cleanup() destroys the window. The order
 * inside a test matters: settings and hooks that the window reads while it loads have to be in
 * place before the load, while pages and signal spies need the built window.
 */
#include "support/LogCapture.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "cloud/client/ClientInformationManager.h"
#include "cloud/signals/CommonSignals.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "core/toast/ToastSink.h"
#include "device/controller/VorxManager.h"
#include "platform/window/WindowSystem.h"
#include "recording/RecordManager.h"
#include "store/db/Dbmanager.h"
#include "store/db/OpCodeDAO.h"
#include "ui/Toast.h"
#include "ui/ClickLabel.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/device/DeviceView.h"
#include "ui/firmware/FirmwareUpgrades.h"
#include "ui/login/LoginView.h"
#include "ui/UpdateTransferGradeDialog.h"
#include "ui/main/MainView.h"
#include "ui/material/MaterialAIView.h"
#include "ui/material/MaterialView.h"
#include "ui/recording/RecordingView.h"
#include "ui/DisplayScaleRestoreDialog.h"
#include "ui/setting/SettingView.h"
#include "ui/UpgradeWebView.h"
#include "ui/suspend/SuspendView.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QSystemTrayIcon>

namespace {

// Long enough for a loaded sanitizer build to build, show and lay out the window.
constexpr int kWaitMs = 20000;

// Writes to the shared settings store, so the value stays after the window is gone; init() blanks
// the position keys again for that reason.
void setCommon(const char *key, const QString &value)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(key), value);
}

// Loads every row of the main database's usage log and counts those with this event id. Rows from
// earlier tests or runs may still be there, so callers compare the count before and after an
// action instead of expecting a fixed number.
int usageEvents(const QString &id)
{
    const QList<OpCodeEntity> events = Dbmanager::instance()->opCodeDAO(QStringLiteral("main"), false).loadAll();
    return int(std::count_if(events.begin(), events.end(), [&id](const OpCodeEntity &e) { return e.EVENTID == id; }));
}

template <typename View>
void add(MainView &window, View *view, const char *name)
{
    // The cast happens here, where the concrete type is still known, so the compiler can adjust
    // the pointer to the IBaseView base. The name is the key that loadSubView() and
    // removeSubView() take later.
    window.addSubView(static_cast<IBaseView *>(view), QString::fromLatin1(name));
}

// A hidden box counts as no toast, whatever text it still holds, so an empty result means that
// nothing is on display.
QString toastText()
{
    ToastDlg *box = Toast::instance()->dialog();
    return box && box->isVisible() ? box->text() : QString();
}

// Called before an action whose toast is checked; without it, a message left over from an earlier
// step could satisfy the comparison.
void hideToast()
{
    if (ToastDlg *box = Toast::instance()->dialog())
        box->hide();
}

} // namespace

// The main window: stacks and maps, tabs, placement rules, the stored position, the edit
// cover, the forced sign-out, both tray paths and the start-up checks.
class TestMainView : public QObject
{
    Q_OBJECT

private:
    // Null until open() or a test fills it and again after cleanup(); window(), child(), outer()
    // and inner() dereference it without a check.
    std::unique_ptr<MainView> m_window;
    // -1 means that no exit was asked for; any other value is the code handed to the exit hook set
    // in open().
    int m_exitCode = -1;

    MainView &window() { return *m_window; }

    // A built, shown window; with a tray or without.
    void open(bool tray)
    {
        // Set before the window is constructed, so the answer already holds during both
        // construction and load().
        WindowSystem::setTrayCheckForTesting([tray] { return tray; });
        m_window.reset(new MainView);
        // Records the exit code in place of ending the process, so a test can go on to check what
        // a close or the tray's exit action did.
        m_window->setExitForTesting([this](int code) { m_exitCode = code; });
        m_window->load();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kWaitMs));
    }

    // Finds a widget by its object name at any depth; the result is null if no child has that
    // name.
    QWidget *child(const char *name) { return m_window->findChild<QWidget *>(QString::fromLatin1(name)); }
    QStackedWidget *outer() { return m_window->findChild<QStackedWidget *>(QStringLiteral("stack")); }
    QStackedWidget *inner() { return m_window->findChild<QStackedWidget *>(QStringLiteral("stack_Main")); }

private slots:
    // Opens the database once ahead of all tests, since usageEvents() reads from it. A failure
    // here makes Qt Test skip the test functions.
    void initTestCase() { QVERIFY(Dbmanager::instance()->init()); }

    // Runs before each test and each data row. Blank coordinates make the window start at its
    // default place, and a restart flag of "0" keeps the display scale dialog from being offered.
    void init()
    {
        m_exitCode = -1;
        setCommon(SettingKeys::WindowsPointX, QString());
        setCommon(SettingKeys::WindowsPointY, QString());
        VorxSetting::instance()->setSystemValue(QLatin1String(SettingKeys::DisplayScaleRestart), QStringLiteral("0"));
        UserManager::instance()->loginOut();
    }

    void cleanup()
    {
        // The window goes first, so it never runs with the tray check already taken away.
        m_window.reset();
        WindowSystem::setTrayCheckForTesting({});
    }

    void firstStartShowsNoTabAtTheLeastPosition()
    {
        open(false);
        // With both coordinates blank the window falls back to 100 on each axis, and its first
        // size equals the minimum size that other tests expect.
        QCOMPARE(window().pos(), QPoint(100, 100));
        QCOMPARE(window().size(), QSize(1065, 724));
        QCOMPARE(window().windowTitle(), QStringLiteral("nerbo"));
        // No page has been loaded yet, so no tab may be marked as the current one.
        for (const char *marker : {"home_tab_device_side", "home_tab_record_side", "home_tab_setting_side"})
            QVERIFY(!child(marker)->isVisible());
        QCOMPARE(Toast::instance()->dialog()->parentWidget(), m_window.get());
    }

    void lowerLayersToastThroughTheWindow()
    {
        // Cleared first, so the comparison below can pass only if opening the window installs the
        // toast as the sink.
        ToastSink::install(nullptr);
        open(false);
        QCOMPARE(ToastSink::installed(), static_cast<ToastSink *>(Toast::instance()));
        hideToast();
        ToastSink::show(2, QStringLiteral("Network error, please check your connection"));
        QCOMPARE(toastText(), QStringLiteral("Network error, please check your connection"));
        QCOMPARE(Toast::instance()->dialog()->parentWidget(), m_window.get());
    }

    void pagesGoToTheirStacks()
    {
        open(false);
        auto *device = new DeviceView;
        auto *library = new MaterialView;
        auto *settings = new SettingView;
        auto *recording = new RecordingView;
        auto *login = new LoginView;
        auto *firmware = new FirmwareUpgrades;
        // Lives on the stack because the window does not adopt this page: it ends up in neither
        // stack and without a parent, so nothing else would delete it.
        SuspendView caption;
        add(window(), device, "DEVICE");
        add(window(), library, "MATERIAL");
        add(window(), settings, "SETTING");
        add(window(), recording, "RECORD");
        add(window(), login, "LOGIN");
        add(window(), firmware, "FIRMWAREUPGRADE");
        add(window(), &caption, "SUSPEND");
        // A name the window has no place for is ignored: the same widget stays registered as
        // DEVICE at index 0, and HELP appears in neither map.
        add(window(), device, "HELP");
        QCOMPARE(window().innerIndexes(), (QMap<QString, int>{{"DEVICE", 0}, {"MATERIAL", 1}, {"SETTING", 2}}));
        // Outer pages count from 1 because index 0 holds the page with the inner stack; loading
        // SETTING below therefore turns the outer stack back to 0.
        QCOMPARE(window().outerIndexes(), (QMap<QString, int>{{"RECORD", 1}, {"LOGIN", 2}, {"FIRMWAREUPGRADE", 3}}));
        QCOMPARE(device->parentWidget(), inner());
        QCOMPARE(login->parentWidget(), outer());
        QVERIFY(!caption.parentWidget());

        window().loadSubView(QStringLiteral("LOGIN"));
        QCOMPARE(outer()->currentWidget(), login);
        window().loadSubView(QStringLiteral("SETTING"));
        QCOMPARE(outer()->currentIndex(), 0);
        QCOMPARE(inner()->currentWidget(), settings);
        QVERIFY(child("home_tab_setting_side")->isVisible());

        // Removing an inner page changes nothing, and its entry stays in the map. Only the outer
        // page LOGIN is really taken out below.
        window().removeSubView(QStringLiteral("DEVICE"));
        QVERIFY(window().innerIndexes().contains(QStringLiteral("DEVICE")));
        // Tells a removed page from a deleted one: the pointer would turn null on deletion, but
        // removal only takes the page out of the stack and the map and leaves the object alive.
        const QPointer<LoginView> guarded = login;
        window().removeSubView(QStringLiteral("LOGIN"));
        QVERIFY(!window().outerIndexes().contains(QStringLiteral("LOGIN")));
        QVERIFY(guarded);
        QCOMPARE(outer()->indexOf(login), -1);
    }

    void loadSubViewRules()
    {
        open(false);
        auto *library = new MaterialView;
        add(window(), new DeviceView, "DEVICE");
        add(window(), library, "MATERIAL");
        // Counts the notices that the AI view may be shown: one for loading MATERIAL, and still
        // one after NOWHERE and SUSPEND.
        QSignalSpy canShow(m_window.get(), &MainView::sg_CanShowAiView);
        window().loadSubView(QStringLiteral("MATERIAL"));
        QCOMPARE(canShow.size(), 1);
        QVERIFY(child("home_tab_record_side")->isVisible());

        // An opening panel raises the minimum width from 1065 to 1424. The next load resets it,
        // even for an unknown name, which otherwise leaves the current page alone.
        emit library->sg_addPanel(300);
        QCOMPARE(window().minimumSize(), QSize(1424, 724));
        window().loadSubView(QStringLiteral("NOWHERE"));
        QCOMPARE(window().minimumSize(), QSize(1065, 724));
        QCOMPARE(inner()->currentWidget(), library);

        // SUSPEND hides the main window instead of turning a page; bringToFront() is what shows it
        // again.
        window().loadSubView(QStringLiteral("SUSPEND"));
        QVERIFY(!window().isVisible());
        QCOMPARE(canShow.size(), 1);
        window().bringToFront();
        QVERIFY(window().isVisible());
        window().loadSubView(QStringLiteral("DEVICE"));
        QVERIFY(child("home_tab_device_side")->isVisible());
        QVERIFY(!child("home_tab_record_side")->isVisible());
    }

    void leavingTheRecordsClosesTheAiPanelUnlessMaximized_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("maximized");
        // The expected state after the switch. The panel closes only when the records are left in
        // a window that is not maximized; loading MATERIAL again keeps it open.
        QTest::addColumn<bool>("panelOpen");
        QTest::newRow("device page") << "DEVICE" << false << false;
        QTest::newRow("recording page") << "RECORD" << false << false;
        QTest::newRow("device page, maximized") << "DEVICE" << true << true;
        QTest::newRow("records page") << "MATERIAL" << false << true;
    }

    void leavingTheRecordsClosesTheAiPanelUnlessMaximized()
    {
        QFETCH(QString, page);
        QFETCH(bool, maximized);
        QFETCH(bool, panelOpen);
        open(false);
        auto *library = new MaterialView;
        auto *panel = new MaterialAIView;
        // The panel joins the library page, not the main window, so the window has to reach it
        // through that page when it closes it.
        library->addSubView(static_cast<IBaseView *>(panel), QStringLiteral("MATERIALAI"));
        add(window(), new DeviceView, "DEVICE");
        add(window(), library, "MATERIAL");
        add(window(), new RecordingView, "RECORD");
        window().loadSubView(QStringLiteral("MATERIAL"));
        if (maximized) {
            window().showMaximized();
            // The window system applies the maximized state later, so the test waits for it;
            // otherwise the page switch could still see a normal window.
            QTRY_VERIFY(window().isMaximized());
        }
        panel->show();
        QVERIFY(panel->isVisible());
        window().loadSubView(page);
        // Uses isHidden() because isVisible() is also false when a parent is hidden. After a
        // switch to another page the library is out of sight, yet a panel that was not closed
        // itself still reports isHidden() as false.
        QCOMPARE(!panel->isHidden(), panelOpen);
    }

    void recordTabSwitchesOnce()
    {
        open(false);
        QSignalSpy switches(m_window.get(), SIGNAL(onSwitch(QString, QString)));
        // Taken before the clicks; two clicks on the same tab must add one usage event, not two.
        const int before = usageEvents(QStringLiteral("K0014"));
        auto *record = qobject_cast<QPushButton *>(child("home_tab_record"));
        QTest::mouseClick(record, Qt::LeftButton);
        QTest::mouseClick(record, Qt::LeftButton);
        // Both clicks together give two signals. Later the device tab makes it three and the
        // record tab, now with a library page, adds just one more, which gives the four checked
        // below.
        QCOMPARE(switches.size(), 2);
        QCOMPARE(switches.at(0), (QVariantList{"MATERIAL", "MAIN"}));
        QCOMPARE(switches.at(1), (QVariantList{"MATERIALLIST", "MATERIAL"}));
        QCOMPARE(usageEvents(QStringLiteral("K0014")), before + 1);

        // With the library page there, one switch.
        add(window(), new MaterialView, "MATERIAL");
        QTest::mouseClick(qobject_cast<QPushButton *>(child("home_tab_device")), Qt::LeftButton);
        QCOMPARE(switches.last(), (QVariantList{"DEVICE", "MAIN"}));
        QTest::mouseClick(record, Qt::LeftButton);
        QCOMPARE(switches.last(), (QVariantList{"MATERIAL", "MAIN"}));
        QCOMPARE(switches.size(), 4);
        QTest::mouseClick(qobject_cast<QPushButton *>(child("home_tab_setting")), Qt::LeftButton);
        QCOMPARE(switches.last(), (QVariantList{"SETTING", "MAIN"}));
    }

    void aiPanelArithmetic_data()
    {
        // All rows start from a width of 2000. Values beyond one unit are added as they are: 2000
        // - 400 = 1600 and 2000 + 300 = 2300. With -1 and 1 the width stays and only the minimum
        // follows the open or closed state, and 0 leaves the closed minimum.
        QTest::addColumn<int>("addWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("minimumWidth");
        // A closing gives back what it names, never more.
        QTest::newRow("closed, wide panel") << -400 << 1600 << 1065;
        QTest::newRow("closed, narrow panel") << -200 << 1800 << 1065;
        QTest::newRow("closed at -300") << -300 << 1700 << 1065;
        QTest::newRow("closed without a change of width") << -1 << 2000 << 1065;
        QTest::newRow("opened") << 300 << 2300 << 1424;
        QTest::newRow("opened without a change of width") << 1 << 2000 << 1424;
        QTest::newRow("nothing") << 0 << 2000 << 1065;
    }

    void aiPanelArithmetic()
    {
        QFETCH(int, addWidth);
        QFETCH(int, width);
        QFETCH(int, minimumWidth);
        open(false);
        auto *library = new MaterialView;
        add(window(), library, "MATERIAL");
        // Wide enough that even the largest reduction, down to 1600, stays above both minimum
        // widths, so the results show the plain sum and no clamping.
        window().resize(2000, 800);
        emit library->sg_addPanel(addWidth);
        QCOMPARE(window().width(), width);
        QCOMPARE(window().height(), 800);
        QCOMPARE(window().minimumWidth(), minimumWidth);
    }

    // Widened for the AI panel, a window on its screen stays on it: moved left, or held to the
    // screen's width; the closing gives back what the widening took.
    void theWidenedWindowStaysOnItsScreen_data()
    {
        QTest::addColumn<QRect>("area");
        // The frame's left edge before the widening; together with the area it decides which case
        // a row covers.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("left");  // the frame's, once widened
        QTest::addColumn<int>("width"); // the window's, once widened
        // 1065 + 360 = 1425, and with 4 px of frame the right edge falls at 100 + 1429 = 1529,
        // well inside 1920, so nothing moves.
        QTest::newRow("room to the right") << QRect(0, 0, 1920, 1080) << 100 << 100 << 1425;
        // From 100 the frame would reach 1529 on a screen 1440 wide, so it moves left to 1440 -
        // 1429 = 11.
        QTest::newRow("moved left") << QRect(0, 0, 1440, 900) << 100 << 1440 - 1425 - 4 << 1425;
        // The same sum on a screen that starts at 1440 and ends at 2880: the frame's left edge
        // becomes 1451, which shows that the screen's own offset is counted.
        QTest::newRow("second screen") << QRect(1440, 0, 1440, 900) << 1600 << 2880 - 1425 - 4 << 1425;
        // Even at the left edge 1429 px do not fit in 1300, so the window itself is cut to 1296
        // and starts at 0.
        QTest::newRow("held to a narrow screen") << QRect(0, 0, 1300, 800) << 100 << 0 << 1300 - 4;
    }
    void theWidenedWindowStaysOnItsScreen()
    {
        QFETCH(QRect, area);
        QFETCH(int, x);
        QFETCH(int, left);
        QFETCH(int, width);
        open(false);
        // Replaces the real screen with the row's area, so the result does not depend on the
        // machine that runs the test.
        window().setScreenAreaForTesting([area] { return area; });
        auto *library = new MaterialView;
        add(window(), library, "MATERIAL");
        window().resize(1065, 800);
        window().move(x, 100);
        // The offscreen frame is 2 px on each side.
        QCOMPARE(window().frameGeometry().width() - window().width(), 4);
        // Selections that change no panel change no width.
        for (int i = 0; i < 20; ++i)
            emit library->sg_addPanel(-1);
        QCOMPARE(window().width(), 1065);
        emit library->sg_addPanel(360);
        QCOMPARE(window().frameGeometry().left(), left);
        QCOMPARE(window().width(), width);
        QCOMPARE(window().height(), 800);
        // QRect::right() is left + width - 1, so a frame that just fits passes: 11 + 1429 - 1 =
        // 1439, the right() of a screen 1440 wide.
        QVERIFY(window().frameGeometry().left() >= area.left() && window().frameGeometry().right() <= area.right());
        // The minimum must not exceed the width that was granted, or it would push the window off
        // a narrow screen: 1296 there, 1424 in the other rows.
        QCOMPARE(window().minimumWidth(), std::min(width, 1424));
        // In the narrow row the widening added only 231 px, from 1065 to 1296, so the closing must
        // end at 1065 and not at 1296 - 360 = 936.
        emit library->sg_addPanel(-360);
        QCOMPARE(window().width(), 1065);
        QCOMPARE(window().minimumWidth(), 1065);
    }

    void recordingPageSetsTheMinimumWidth()
    {
        open(false);
        auto *recording = new RecordingView;
        add(window(), recording, "RECORD");
        // The recording page sets its own minimum width while the height stays at 724. Qt enlarges
        // a window that is smaller than its new minimum, hence the check on the actual width.
        emit recording->sg_updateAPPminWidth(1300);
        QCOMPARE(window().minimumSize(), QSize(1300, 724));
        QVERIFY(window().width() >= 1300);
    }

    void storedPosition_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("stored") << "300" << "200" << QPoint(300, 200);
        // Each coordinate below 100 is raised by itself, negative ones included.
        QTest::newRow("raised to 100") << "20" << "-50" << QPoint(100, 100);
        // Both numbers are valid but the point lies on no screen, so both axes fall back together.
        QTest::newRow("on no screen") << "5000" << "4000" << QPoint(100, 100);
        // Only the unreadable axis falls back to 100; the valid 150 is kept for the other.
        QTest::newRow("not a number") << "left" << "150" << QPoint(100, 150);
    }

    void storedPosition()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QPoint, position);
        // Has to be written before open(), because the window takes its position from the settings
        // while it starts.
        setCommon(SettingKeys::WindowsPointX, x);
        setCommon(SettingKeys::WindowsPointY, y);
        open(false);
        QCOMPARE(window().pos(), position);
    }

    void storeAndRestoreDoesNotDrift()
    {
        open(false);
        window().move(260, 180);
        // Saving follows the move with some delay, so the test polls until the value arrives; the
        // second open() then reads back what the first window saved.
        QTRY_COMPARE(VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::WindowsPointX)), QStringLiteral("260"));
        QCOMPARE(VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::WindowsPointY)), QStringLiteral("180"));
        const QPoint placed = window().pos();
        open(false);
        // pos() includes the frame. If saving and restoring used different origins, the window
        // would shift by the frame's width on each start.
        QCOMPARE(window().pos(), placed);
        QCOMPARE(window().pos(), QPoint(260, 180));
    }

    void positionNearTheBottomIsNotStored()
    {
        open(false);
        window().move(240, 160);
        // Waits until the first move is stored, so that 160 is a known value which the second move
        // must leave untouched.
        QTRY_COMPARE(VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::WindowsPointY)), QStringLiteral("160"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        window().move(240, screen.bottom() - 10);
        // Gives a wrong save time to happen; without the wait the old value would still be there
        // and the check would prove nothing.
        QTest::qWait(20);
        QCOMPARE(VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::WindowsPointY)), QStringLiteral("160"));
    }

    void editCoverRefusesClicksAndTheShortcut()
    {
        open(false);
        auto *library = new MaterialView;
        add(window(), library, "MATERIAL");
        // The shortcut reaches the window only while it is active, so the key press further down
        // depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *cover = qobject_cast<ClickWidget *>(child("edit-cover"));
        QVERIFY(!cover->isVisible());
        emit library->sg_edit(true);
        QVERIFY(cover->isVisible());
        // The cover lies over the left 328 px at the full height of 724; the press below at (30,
        // 300) falls inside it.
        QCOMPARE(cover->geometry(), QRect(0, 0, 328, 724));
        QTest::mousePress(cover, Qt::LeftButton, {}, QPoint(30, 300));
        QCOMPARE(toastText(), QStringLiteral("Save or exit the edit mode first"));
        // Clears the first refusal, so the same text after Ctrl+N must come from the shortcut
        // itself.
        hideToast();
        QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(toastText(), QStringLiteral("Save or exit the edit mode first"));
        hideToast();
        emit library->sg_edit(false);
        QVERIFY(!cover->isVisible());
    }

    void shortcutWithoutADongleShowsTheRefusal_data()
    {
        QTest::addColumn<QString>("refusedNode");
        QTest::addColumn<QString>("toast");
        // An empty node means that no device was refused, so the user is asked to connect one; a
        // named node brings the text about denied access instead.
        QTest::newRow("no dongle") << QString() << "Connect to Quillor and earbuds";
        QTest::newRow("dongle refused to this user") << "/dev/hidraw5" << VorxManager::openDeniedText();
    }

    void shortcutWithoutADongleShowsTheRefusal()
    {
        QFETCH(QString, refusedNode);
        QFETCH(QString, toast);
        VorxManager *controller = VorxManager::instance();
        // Reports four times the required free space, so a full disk cannot be the reason for the
        // refusal.
        controller->setFreeSpaceSource([] { return VorxManager::MinimumFreeBytes * 4; });
        controller->vorxModel()->setOpenDenied(refusedNode);
        open(false);
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        hideToast();
        QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(toastText(), toast);
        auto *container = Toast::instance()->dialog()->findChild<QWidget *>(QStringLiteral("container"));
        QVERIFY(container->styleSheet().contains(QStringLiteral("223, 59, 59")));
        // A refused start must leave no trace: the status stays idle and no recording is under
        // way.
        QCOMPARE(controller->vorxModel()->recordStatus(), int(EquipmentNamespace::RS_IDLE));
        QVERIFY(!controller->isRecording());
        // The controller is shared by all tests, so the refused node and the free space source are
        // taken back here.
        controller->vorxModel()->setOpenDenied(QString());
        controller->setFreeSpaceSource({});
    }

    void trayBringsBackTheCaptionWindowDuringARecording()
    {
        open(true);
        VorxModel *dongle = VorxManager::instance()->vorxModel();
        // Puts the model into the caption state, which is what decides where a tray click leads.
        dongle->setRecordStatus(EquipmentNamespace::RS_CAPTION, false);
        QSignalSpy switches(m_window.get(), SIGNAL(onSwitch(QString, QString)));
        window().loadSubView(QStringLiteral("SUSPEND"));
        QVERIFY(!window().isVisible());
        emit window().trayIcon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(switches.size(), 1);
        // During captions the click asks for the SUSPEND page and leaves the main window hidden.
        // Once the model is idle the same click shows the window and sends no switch, so the count
        // stays at one.
        QCOMPARE(switches.at(0), (QVariantList{"SUSPEND", ""}));
        QVERIFY(!window().isVisible());
        // Without a recording the window itself comes back.
        dongle->setRecordStatus(EquipmentNamespace::RS_IDLE, false);
        emit window().trayIcon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(switches.size(), 1);
        QVERIFY(window().isVisible());
    }

    void forcedSignOut_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("signed in") << "u-42" << true;
        QTest::newRow("no stored user only logs") << "" << false;
    }

    void forcedSignOut()
    {
        QFETCH(QString, userId);
        QFETCH(bool, signedOut);
        // Stored before the window opens; the offline notice looks at this id to decide whether
        // there is anybody to sign out.
        VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserUserId),
                                          userId);
        open(false);
        hideToast();
        QSignalSpy switches(m_window.get(), SIGNAL(onSwitch(QString, QString)));
        LogCapture log;
        emit CommonSignals::instance()->common_offline(1700000000, QStringLiteral("Lyon"), QStringLiteral("desktop"));
        // The log line is written in both rows. Only with a stored user do the switch to LOGIN,
        // the cleared id and the toast follow.
        QVERIFY(log.contains(QStringLiteral("Suspicious login status loginTime=1700000000 city=Lyon")));
        QCOMPARE(switches.size(), signedOut ? 1 : 0);
        if (signedOut) {
            QCOMPARE(switches.at(0), (QVariantList{"LOGIN", "MAIN"}));
            QVERIFY(UserManager::instance()->userId().isEmpty());
            QCOMPARE(toastText(), QStringLiteral("Suspicious login status"));
        } else {
            QVERIFY(toastText().isEmpty());
        }
    }

    void withoutATrayCloseExitsAndCtrlWMinimises()
    {
        // Capturing starts before open(), because the message about the absent tray is logged
        // while the window starts.
        LogCapture log;
        open(false);
        QVERIFY(!window().trayIcon());
        QVERIFY(log.contains(QStringLiteral("no system tray")));
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(window().isMinimized());
        // A minimized window still counts as visible in Qt, which tells minimizing apart from
        // hiding. Without a tray a hidden window could not be brought back by the user.
        QVERIFY(window().isVisible());
        QCOMPARE(m_exitCode, -1);
        window().showNormal();
        // With no tray to hide in, closing ends the program with code 0, whereas Ctrl+W above left
        // the exit code at -1.
        window().close();
        QCOMPARE(m_exitCode, 0);
    }

    void withATrayCloseHidesAndExitEnds()
    {
        open(true);
        QSystemTrayIcon *tray = window().trayIcon();
        QVERIFY(tray);
        QCOMPARE(tray->toolTip(), QStringLiteral("Quillor"));
        QVERIFY(tray->isVisible());
        // A size other than the default, so the check after the tray click shows that hiding and
        // showing keep the user's size.
        window().resize(1200, 800);
        window().close();
        QVERIFY(!window().isVisible());
        QCOMPARE(m_exitCode, -1);

        // A context click belongs to the tray menu and must not show the window; a plain click and
        // a double click both do.
        emit tray->activated(QSystemTrayIcon::Context);
        QVERIFY(!window().isVisible());
        emit tray->activated(QSystemTrayIcon::Trigger);
        QVERIFY(window().isVisible());
        QCOMPARE(window().size(), QSize(1200, 800));

        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(m_window.get(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!window().isVisible());
        emit tray->activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(window().isVisible());

        const QList<QAction *> actions = tray->contextMenu()->actions();
        QCOMPARE(actions.size(), 1);
        // The menu's single entry is the real way out when a tray exists: it reports exit code 0
        // and also removes the tray icon.
        actions.first()->trigger();
        QCOMPARE(m_exitCode, 0);
        QVERIFY(!tray->isVisible());
    }

    void updateDotAndTopWindow()
    {
        open(false);
        // Takes the activation away first; otherwise the main window might already be active and
        // showTop() would prove nothing.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        window().showTop();
        QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
        QVERIFY(!child("updateDot")->isVisible());
        emit ClientInformationManager::instance()->sg_newVersion();
        QVERIFY(child("updateDot")->isVisible());
    }

    void displayScaleCheck_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<bool>("offered");
        QTest::newRow("scale change waiting") << "1" << true;
        QTest::newRow("nothing waiting") << "0" << false;
    }

    void displayScaleCheck()
    {
        QFETCH(QString, waiting);
        QFETCH(bool, offered);
        VorxSetting::instance()->setSystemValue(QLatin1String(SettingKeys::DisplayScaleRestart), waiting);
        WindowSystem::setTrayCheckForTesting([] { return false; });
        // Built by hand instead of through open(), because the check interval has to be set
        // between construction and load().
        m_window.reset(new MainView);
        m_window->setScaleCheckInterval(30);
        LogCapture log;
        m_window->load();
        // Loading alone must not open the dialog, as the check belongs to the timer. Waiting for
        // the timer's log line below also makes the "nothing waiting" row meaningful, since no
        // dialog can be ruled out only after the check has run.
        QVERIFY(!m_window->findChild<DisplayScaleRestoreDialog *>());
        // the check has run, dialog and all, once its timer's line is logged
        QTRY_VERIFY_WITH_TIMEOUT(!log.messages().filter(QStringLiteral("MainView.cpp")).filter(QStringLiteral("timerEvent")).isEmpty(),
                                 kWaitMs);
        auto *dialog = m_window->findChild<DisplayScaleRestoreDialog *>();
        QCOMPARE(dialog != nullptr, offered);
        if (dialog)
            QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), kWaitMs);
        // The check uses up the flag: a waiting "1" is back to "0" afterwards, so the same change
        // is not offered again at the next start.
        QCOMPARE(VorxSetting::instance()->getSystemValue(QLatin1String(SettingKeys::DisplayScaleRestart)),
                 QStringLiteral("0"));
    }

    void gradePrompt_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("accepted opens the purchase page") << true;
        QTest::newRow("declined") << false;
    }

    void gradePrompt()
    {
        QFETCH(bool, yes);
        open(false);
        window().onGradeLow();
        QPointer<UpdateTransferGradeDialog> offer = m_window->findChild<UpdateTransferGradeDialog *>();
        QVERIFY(offer);
        QVERIFY(offer->isVisible());
        // Sends the dialog's answer directly; the buttons and keys that lead to it are covered by
        // a later test.
        emit offer->upgraded(yes);
        // The pointer turns null once the dialog is destroyed, which may happen only after the
        // event loop has run, hence the polling.
        QTRY_VERIFY(!offer);
        auto *web = m_window->findChild<UpgradeWebView *>();
        QCOMPARE(web != nullptr, yes);
        if (web)
            QVERIFY(web->isVisible());
    }

    void recordingManagersLowGradeOpensThePrompt()
    {
        open(false);
        QVERIFY(!m_window->findChild<UpdateTransferGradeDialog *>());
        // Goes through the recording manager instead of calling onGradeLow(), so it checks that
        // the window is connected to the signal, and connected once: exactly one prompt.
        emit RecordManager::instance()->gradeLow();
        const QList<UpdateTransferGradeDialog *> offers = m_window->findChildren<UpdateTransferGradeDialog *>();
        QCOMPARE(offers.size(), 1);
        QVERIFY(offers.first()->isVisible());
    }

    void eachLowGradeNoticeClosesOnItsOwnChoice_data()
    {
        // For OK and Cancel this is also the object name of the label to press; the other values
        // only pick a branch below.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("close icon") << "icon" << false;
        QTest::newRow("press outside") << "outside" << false;
        QTest::newRow("Escape") << "escape" << false;
    }
    void eachLowGradeNoticeClosesOnItsOwnChoice()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        open(false);
        LogCapture log;
        emit RecordManager::instance()->gradeLow();
        // Each signal opens its own notice, so two exist at once; one gets answered and the other
        // shows whether the answer stays with its own dialog.
        emit RecordManager::instance()->gradeLow();
        const QList<UpdateTransferGradeDialog *> offers = m_window->findChildren<UpdateTransferGradeDialog *>();
        QCOMPARE(offers.size(), 2);
        QPointer<UpdateTransferGradeDialog> last = offers.last();
        QPointer<UpdateTransferGradeDialog> first = offers.first();
        QVERIFY(QTest::qWaitForWindowExposed(last));
        // The visible box inside the dialog. The outside press is taken 30 px left of and above
        // its corner and mapped to the dialog's coordinates, so it misses the box but still
        // reaches the dialog.
        auto *panel = last->findChild<QWidget *>(QStringLiteral("root"));
        if (how == QLatin1String("ok") || how == QLatin1String("cancel"))
            QTest::mousePress(last->findChild<ClickLabel *>(how), Qt::LeftButton);
        else if (how == QLatin1String("icon"))
            QTest::mousePress(last->findChild<HClickLabel *>(QStringLiteral("closePop")), Qt::LeftButton);
        else if (how == QLatin1String("outside"))
            QTest::mousePress(last, Qt::LeftButton, {}, panel->mapTo(last.data(), QPoint(-30, -30)));
        else
            QTest::keyClick(last, Qt::Key_Escape);
        QTRY_VERIFY(!last);
        // the other notice waits for its own answer
        QVERIFY(first);
        QVERIFY(first->isVisible());
        // All ways out except OK are logged as a cancel, and exactly one such line may appear
        // although two notices were open.
        const QString line = QStringLiteral("more language update grade %1").arg(yes ? "ok" : "cancel");
        QCOMPARE(log.messages().filter(QStringLiteral("more language update grade")).size(), 1);
        QVERIFY(log.contains(line));
        auto *web = m_window->findChild<UpgradeWebView *>();
        QCOMPARE(web != nullptr, yes);
        if (web) {
            QVERIFY(web->isVisible());
            // The purchase page belongs to the main window, not to the notice, so it survives the
            // notice being destroyed.
            QCOMPARE(web->parentWidget(), m_window.get());
        }
        // This notice was never answered, so it is removed by hand; a deleted child leaves its
        // parent's list, so the window does not delete it again.
        delete first;
    }
};

// The moc file included below is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
NERBO_UI_TEST_MAIN(TestMainView)
#include "tst_mainview.moc"
