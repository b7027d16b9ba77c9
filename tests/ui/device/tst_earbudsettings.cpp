// The earbud settings dialog on the process-wide controller's models.

#include "core/paths/SystemConfig.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "device/model/HeadsetPairs.h"
#include "device/model/VorxModel.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/TimerTickWatch.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickWidget.h"
#include "ui/HClickLabel.h"
#include "ui/NormalComboxListMenu.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/WheelListWidget.h"
#include "ui/device/HeadsetPairDeleteDialog.h"
#include "ui/device/HeadsetPairDisconnectDialog.h"
#include "ui/device/headSettingDialog.h"
#include "usage/OpcodeManager.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <vector>

using E = EquipmentNamespace;

namespace {

// Set as the controller's own address in initTestCase(), so a pair entry carrying it counts as the
// dongle's own entry. The addresses made by entries() start with a or b and cannot collide with
// it.
const QString kDongleMac = QStringLiteral("665544332211");

// The model belongs to the process-wide controller, so whatever one test sets on it is still there
// for the next. init() resets the equipment type but not the pair list.
HeadsetModel *earbuds() { return VorxManager::instance()->vorxModel()->connectDevice(); }

// The earbuds' list as their model announces it.
void announcePairs(const QList<HeadsetPairListBean> &entries)
{
    // The model outlives the dialogs, so entries left by an earlier test have to go before new
    // ones are added.
    earbuds()->clearPairList();
    for (const HeadsetPairListBean &entry : entries)
        earbuds()->addPairList(entry);
    // The closing entry carries no device, only the end mark. The tests build their dialog before
    // calling this and read its lists straight afterwards, without running the event loop in
    // between.
    HeadsetPairListBean end;
    end.isEnd = true;
    earbuds()->addPairList(end);
}

// Builds current entries first, then history. entries(1, 2) gives a00000000000 "Now 0",
// b00000000000 "Before 0" and b00000000001 "Before 1". Keep both counts at ten or below, or the
// addresses grow past twelve digits.
QList<HeadsetPairListBean> entries(int current, int history)
{
    QList<HeadsetPairListBean> out;
    for (int i = 0; i < current; ++i)
        out << headsetPair(QStringLiteral("a0000000000%1").arg(i), true, QStringLiteral("Now %1").arg(i));
    for (int i = 0; i < history; ++i)
        out << headsetPair(QStringLiteral("b0000000000%1").arg(i), false, QStringLiteral("Before %1").arg(i));
    return out;
}

// Reads the names from the label inside each row's widget, not from the list item. Each row must
// have a widget with a label of that object name, as nothing here checks for null.
QStringList rowNames(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemWidget(list->item(i))->findChild<QLabel *>(QStringLiteral("record_list_item_title"))->text();
    return out;
}

// The row must exist. The result is null when the row's widget has no icon of that object name,
// and the tests pass it straight to mouseClick().
HClickLabel *rowIcon(QListWidget *list, int row, const char *name)
{
    return list->itemWidget(list->item(row))->findChild<HClickLabel *>(QString::fromLatin1(name));
}

// The earbud queries among the log lines, in the order they were sent.
QStringList queriesSent(const LogCapture &log)
{
    // The names are matched with their quotes, so a longer command that merely starts or ends with
    // one of them is not counted. A query logged twice appears twice in the result.
    static const QStringList queries{QStringLiteral("getHeadsetPairList"), QStringLiteral("getHeadsetGameMode"),
                                     QStringLiteral("getHeadsetTouch"), QStringLiteral("getHeadsetEQ")};
    QStringList sent;
    for (const QString &line : log.messages()) {
        for (const QString &query : queries) {
            if (line.contains(QLatin1Char('"') + query + QLatin1Char('"')))
                sent << query;
        }
    }
    return sent;
}

// A hidden menu can stay a child of the dialog until it is deleted, so visibility decides which
// one counts as open. Returns null when none is showing.
NormalComboxListMenu *openMenu(QWidget *dialog)
{
    for (NormalComboxListMenu *menu : dialog->findChildren<NormalComboxListMenu *>())
        if (menu->isVisible())
            return menu;
    return nullptr;
}

} // namespace

// The tests share the controller, its models, the database and one host window, while each builds
// its own dialog on the stack. What a test needs beyond the state restored by init() it has to set
// itself, before constructing the dialog if the dialog should start with it.
class TestEarbudSettings : public QObject
{
    Q_OBJECT
private:
    // OpcodeManager gets a plain pointer to this member, so cleanupTestCase() must take it back
    // before the test object is destroyed.
    HeldUsageUploads m_gate;
    // Parent of the dialogs. It stays shown for the whole run, because a child widget reports
    // isVisible() only while its ancestors are visible.
    QWidget m_window;

private slots:
    void initTestCase()
    {
        // The program folder is switched to a fresh one before the database is initialised.
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        m_window.resize(900, 800);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        VorxManager::instance()->vorxModel()->setMac(kDongleMac);
    }

    void init()
    {
        // Undoes what tests change on the shared models: unplugging leaves PLUGOUT, the
        // confirmation tests switch the dongle type, and the feature rows switch the earbud type.
        VorxManager::instance()->vorxModel()->setStatus(E::SPP_CONNECTED);
        VorxManager::instance()->vorxModel()->setEquipmentType(E::W11);
        earbuds()->setEquipmentType(E::H23);
    }

    void cleanupTestCase()
    {
        OpcodeManager::setUploadGate(nullptr);
        VorxManager::destroyInstance();
    }

    void showingQueriesStepByStep()
    {
        headSettingDialog dialog(&m_window);
        // Capturing starts before showPop(), since the first query is sent inside that call. No
        // event loop runs before the first comparison, so a query sent from a timer cannot be in
        // the log yet.
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        dialog.showPop();
        const QStringList steps{"getHeadsetPairList", "getHeadsetGameMode", "getHeadsetTouch", "getHeadsetEQ"};
        // The first query goes with the showing itself, the others follow it.
        QCOMPARE(queriesSent(log).join(QLatin1Char(' ')), QStringLiteral("getHeadsetPairList"));
        // Each of the others on the single time-out of its own timer, planned 100, 200 and
        // 300 ms after the showing.
        const QStringList timers{"gameModeQuery", "touchQuery", "eqQuery"};
        std::vector<std::unique_ptr<TimerTickWatch>> watches;
        for (int i = 0; i < timers.size(); ++i) {
            // Only direct children are searched, so a timer of the same name inside a nested
            // widget is not taken for the dialog's own.
            auto *timer = dialog.findChild<QTimer *>(timers.at(i), Qt::FindDirectChildrenOnly);
            QVERIFY2(timer, qPrintable(timers.at(i)));
            QVERIFY(timer->isActive());
            QVERIFY(timer->isSingleShot());
            QCOMPARE(timer->interval(), 100 * (i + 1));
            // The watches are attached while the timers are still waiting, so no tick is missed.
            // Each gets a function that reads the queries logged so far.
            watches.push_back(std::make_unique<TimerTickWatch>(timer, [&log] { return queriesSent(log); }));
        }
        // The leading 0 stands for the pair list query, so index i matches a delay of 100 * i.
        // With the 5 ms tolerance below, at[2] must be at least 195.
        QList<qint64> at{0};
        for (const QString &step : steps.mid(1)) {
            QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("\"%1\"").arg(step)); }, 10000));
            at << clock.elapsed();
        }
        // 100, 200 and 300 ms after the showing at the earliest; a loaded machine only delays them.
        for (int i = 1; i < 4; ++i)
            QVERIFY2(at[i] >= 100 * i - 5, qPrintable(QStringLiteral("%1: %2").arg(i).arg(at[i])));
        // Each timer ticked once, and that tick sent its query.
        QStringList ticks;
        for (const std::unique_ptr<TimerTickWatch> &watch : watches)
            ticks << watch->ticks.join(QStringLiteral(" | "));
        // The log holds the pair list query from the start, yet the expected text names one query
        // per watch, so a watch records what its tick added. A second tick of the same timer would
        // show up as a " | " within its part.
        QCOMPARE(ticks.join(QStringLiteral(", ")), QStringLiteral("getHeadsetGameMode, getHeadsetTouch, getHeadsetEQ"));
        // A fired step's timer goes.
        for (const QString &name : timers)
            QTRY_VERIFY2(!dialog.findChild<QTimer *>(name), qPrintable(name));
    }

    void featuresFollowTheEarbuds_data()
    {
        // Enum values travel as int, which needs no metatype registration, and are cast back in
        // the test.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("feature");
        QTest::addColumn<bool>("game");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("spacing");
        QTest::newRow("deviceType 2") << int(E::H22) << false << false << false << 32;
        QTest::newRow("deviceType 3") << int(E::H23) << true << true << true << 32;
        QTest::newRow("deviceType 4") << int(E::H24) << true << true << false << 32;
        // The only row with sound but no game mode, and the only one whose feature row has no
        // spacing.
        QTest::newRow("equipmentType 112") << int(E::L47) << true << false << true << 0;
    }

    void featuresFollowTheEarbuds()
    {
        QFETCH(int, type);
        QFETCH(bool, feature);
        QFETCH(bool, game);
        QFETCH(bool, sound);
        QFETCH(int, spacing);
        // Replaces the type set by init() before the dialog is built, so the dialog starts out
        // with it.
        earbuds()->setEquipmentType(E::EquipmentType(type));
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        announcePairs(entries(1, 0));
        QCOMPARE(dialog.featureTitle()->isVisible(), feature);
        QCOMPARE(dialog.featureSeparator()->isVisible(), feature);
        QCOMPARE(dialog.gameGroup()->isVisible(), game);
        QCOMPARE(dialog.soundGroup()->isVisible(), sound);
        QCOMPARE(dialog.featureRow()->spacing(), spacing);
        WidgetGrab::grab(dialog.window(), QStringLiteral("earbud-settings"));
    }

    void panelsSizeToTheirRows_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("history");
        QTest::addColumn<int>("currentHeight");
        QTest::addColumn<int>("historyHeight"); // 0: hidden
        // The current panel takes 36 per row plus 12: 48 for one row, 84 for two. The history
        // panel takes 36 per row plus 28: 64 for one, 136 for three, 172 for four.
        QTest::newRow("no history") << 1 << 0 << 48 << 0;
        QTest::newRow("one before") << 2 << 1 << 84 << 64;
        QTest::newRow("three before") << 1 << 3 << 48 << 136;
        QTest::newRow("four before") << 1 << 4 << 48 << 172;
    }

    void panelsSizeToTheirRows()
    {
        QFETCH(int, current);
        QFETCH(int, history);
        QFETCH(int, currentHeight);
        QFETCH(int, historyHeight);
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        announcePairs(entries(current, history));
        QCOMPARE(dialog.currentPanel()->height(), currentHeight);
        QCOMPARE(dialog.currentList()->count(), current);
        QCOMPARE(dialog.historyList()->count(), history);
        // An empty history hides both the panel and its label, so the height is compared only when
        // there are rows.
        QCOMPARE(dialog.historyPanel()->isVisible(), historyHeight > 0);
        QCOMPARE(dialog.historyLabel()->isVisible(), historyHeight > 0);
        if (historyHeight > 0)
            QCOMPARE(dialog.historyPanel()->height(), historyHeight);
    }

    void theDonglesOwnEntryComesFirst()
    {
        headSettingDialog dialog(&m_window);
        // The dongle's entry is announced second, so finding it first proves the dialog reorders.
        // The dialog is not shown here, so the lists must fill while it is hidden. The tags in the
        // name must come back unchanged as label text.
        announcePairs({headsetPair(QStringLiteral("a00000000001"), true, QStringLiteral("Phone")),
                       headsetPair(kDongleMac, true, QStringLiteral("<b>Quillor</b>"))});
        QCOMPARE(rowNames(dialog.currentList()), (QStringList{"<b>Quillor</b>", "Phone"}));
        QCOMPARE(dialog.currentPanel()->height(), 84);
    }

    void confirmationsFollowTheDongleGeneration_data()
    {
        QTest::addColumn<int>("dongle");
        QTest::addColumn<bool>("firstGeneration");
        QTest::newRow("first generation") << int(E::W11) << true;
        QTest::newRow("second generation") << int(E::W12) << false;
    }

    void confirmationsFollowTheDongleGeneration()
    {
        QFETCH(int, dongle);
        QFETCH(bool, firstGeneration);
        // Set before the dialog is built, replacing the W11 from init().
        VorxManager::instance()->vorxModel()->setEquipmentType(E::EquipmentType(dongle));
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        announcePairs({headsetPair(kDongleMac, true, QStringLiteral("Quillor")), headsetPair(QStringLiteral("a00000000001"), true, QStringLiteral("Phone")),
                       headsetPair(QStringLiteral("b00000000001"), false, QStringLiteral("Tablet"))});
        LogCapture log;

        // Another device's disconnect never asks.
        QTest::mouseClick(rowIcon(dialog.currentList(), 1, "disconnect"), Qt::LeftButton);
        QVERIFY(log.contains(QStringLiteral("disconnectHeadsetPair a00000000001")));
        QVERIFY(dialog.findChildren<HeadsetPairDisconnectDialog *>().isEmpty());

        // The dongle's own entry and connecting ask on the first generation only.
        log.clear();
        // Both clicks come before any check, so on the first generation two confirmations are open
        // at once. This works only because they do not block the click that opens them.
        QTest::mouseClick(rowIcon(dialog.currentList(), 0, "disconnect"), Qt::LeftButton);
        QTest::mouseClick(rowIcon(dialog.historyList(), 0, "connect"), Qt::LeftButton);
        if (firstGeneration) {
            QVERIFY(!log.contains(QStringLiteral("disconnectHeadsetPair")));
            // The opening quote matters: "disconnectHeadsetPair" contains "connectHeadsetPair", so
            // without it a disconnect would count as a connect.
            QVERIFY(!log.contains(QStringLiteral("\"connectHeadsetPair")));
            auto *disconnect = dialog.findChild<HeadsetPairDisconnectDialog *>();
            QVERIFY(disconnect);
            QTest::mouseClick(disconnect->okButton(), Qt::LeftButton);
            QVERIFY(log.contains(QStringLiteral("disconnectHeadsetPair %1").arg(kDongleMac)));
            // Searched by base class only, so the title check that follows makes sure the right
            // dialog was found before its button is pressed.
            auto *connect = dialog.findChild<BasePopDialog *>();
            QVERIFY(connect);
            QCOMPARE(connect->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Connect to another device"));
            QTest::mouseClick(connect->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
            QVERIFY(log.contains(QStringLiteral("\"connectHeadsetPair b00000000001")));
        } else {
            QVERIFY(log.contains(QStringLiteral("disconnectHeadsetPair %1").arg(kDongleMac)));
            QVERIFY(log.contains(QStringLiteral("\"connectHeadsetPair b00000000001")));
            QVERIFY(dialog.findChildren<HeadsetPairDisconnectDialog *>().isEmpty());
        }
    }

    void aConfirmedDeleteAsksForTheListAgain()
    {
        // showPop() is left out in this test, because it sends a pair list query of its own that
        // would blur the one expected after the delete.
        VorxManager::instance()->vorxModel()->setEquipmentType(E::W12);
        headSettingDialog dialog(&m_window);
        announcePairs(entries(1, 1));
        LogCapture log;
        QTest::mouseClick(rowIcon(dialog.historyList(), 0, "delete"), Qt::LeftButton);
        auto *confirm = dialog.findChild<HeadsetPairDeleteDialog *>();
        QVERIFY(confirm);
        WidgetGrab::grab(confirm->window(), QStringLiteral("unpair-confirmation"));
        // The controller's own read-out after a status change asks for the list too.
        QTest::qWait(2 * VorxManager::EarbudReadOutStepMs + 100);
        // Drops the queries logged during the wait, so a pair list query found from here on comes
        // from the confirmation.
        log.clear();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(confirm->okButton(), Qt::LeftButton);
        QVERIFY(log.contains(QStringLiteral("deleteHeadsetPair b00000000000")));
        // The delete goes out within the click, but the new query must not: it has to wait for the
        // timer.
        QVERIFY(!log.contains(QStringLiteral("\"getHeadsetPairList\"")));
        // Asked again on the single time-out of a timer planned 300 ms after the confirmation.
        auto *refresh = dialog.findChild<QTimer *>(QStringLiteral("pairListRefresh"), Qt::FindDirectChildrenOnly);
        QVERIFY(refresh);
        QVERIFY(refresh->isActive());
        QVERIFY(refresh->isSingleShot());
        QCOMPARE(refresh->interval(), 300);
        TimerTickWatch watch(refresh, [&log] { return queriesSent(log); });
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("\"getHeadsetPairList\"")); }, 10000));
        // The clock started before the click, so the measured time includes the click itself. 290
        // leaves 10 ms for a timer that fires slightly early.
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(watch.ticks.join(QStringLiteral(", ")), QStringLiteral("getHeadsetPairList"));
    }

    void aGamePickMovesTheSelectorAtOnceAndTheReportOnlyToasts()
    {
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        announcePairs(entries(1, 0));
        QCOMPARE(dialog.gameValue()->text(), QStringLiteral("Close"));
        QTest::mouseClick(dialog.gameSelector(), Qt::LeftButton);
        NormalComboxListMenu *menu = openMenu(&dialog);
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("gameMenu"));
        QCOMPARE(menu->height(), 78);
        WidgetGrab::grab(menu, QStringLiteral("game-menu"));
        LogCapture log;
        // The menu's signal is emitted directly instead of clicking a row, so the menu does not
        // close by itself and is hidden by hand below.
        emit menu->normalComboxListItemSelected(0); // "Enable"
        QCOMPARE(dialog.gameValue()->text(), QStringLiteral("Enable"));
        QVERIFY(log.contains(QStringLiteral("\"setHeadsetGameMode\"")));
        menu->hide();
        // The menu is deleted some time after hiding, so the event loop has to run first. The old
        // pointer must not be used after this.
        QTRY_VERIFY(dialog.findChildren<NormalComboxListMenu *>().isEmpty());

        // The earbuds' report of it: a toast, the selector already right.
        dialog.updateGameswitch(true);
        QCOMPARE(dialog.gameValue()->text(), QStringLiteral("Enable"));
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Enabled. The latency will be reduced"));

        // A pick of the option shown waits for no report: the next change on the earbuds
        // still moves the selector.
        QTest::mouseClick(dialog.gameSelector(), Qt::LeftButton);
        menu = openMenu(&dialog);
        QVERIFY(menu);
        // The selector already shows this option. If the dialog still waited for a report of it,
        // the false report below would be swallowed and the text would stay "Enable".
        emit menu->normalComboxListItemSelected(0); // "Enable" again
        menu->hide();
        dialog.updateGameswitch(false);
        QCOMPARE(dialog.gameValue()->text(), QStringLiteral("Close"));
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("Game mode disabled"));
    }

    void theSoundMenuOffersCustomOnlyWhileItIsCurrent()
    {
        earbuds()->setEquipmentType(E::H23);
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        announcePairs(entries(1, 0));
        // Empties the event table, so the single K0011 row counted below can only come from this
        // test's pick.
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));

        QTest::mouseClick(dialog.soundSelector(), Qt::LeftButton);
        NormalComboxListMenu *menu = openMenu(&dialog);
        QVERIFY(menu);
        const int withCustom = menu->listWidget()->count();
        QCOMPARE(menu->listWidget()->item(withCustom - 1)->text(), QStringLiteral("Custom"));
        // The height has two steps: up to four rows give 145, more give 200. With five rows here,
        // the later menu without "Custom" has four and drops to 145.
        QCOMPARE(menu->height(), withCustom > 4 ? 200 : 145);
        QCOMPARE(menu->width(), dialog.soundSelector()->width() + 30);
        WidgetGrab::grab(menu, QStringLiteral("sound-menu"));
        // Read before the pick, while the menu and its items are certain to exist. The usage event
        // must carry this text.
        const QString picked = menu->listWidget()->item(1)->text();
        LogCapture log;
        emit menu->normalComboxListItemSelected(1);
        QVERIFY(log.contains(QStringLiteral("\"setHeadsetEQ\"")));
        QCOMPARE(dialog.soundValue()->text(), QStringLiteral("Default (balanced)"));
        const QList<RowMap> events = StoreFixture::rows(QStringLiteral("SELECT EVENTVALUE FROM t_op_code WHERE EVENTID = 'K0011'"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value(QStringLiteral("EVENTVALUE")), QStringLiteral("{\"mode\":\"%1\"}").arg(picked));
        menu->hide();

        // Once a preset other than "Custom" is known, "Custom" is not offered.
        QTest::mouseClick(dialog.soundSelector(), Qt::LeftButton);
        // The first menu may still be a hidden child at this point; openMenu() skips it and
        // returns the new one.
        menu = openMenu(&dialog);
        QVERIFY(menu);
        QCOMPARE(menu->listWidget()->count(), withCustom - 1);
        QCOMPARE(menu->height(), withCustom - 1 > 4 ? 200 : 145);
        menu->hide();
    }

    void unpluggingEmptiesAndHides()
    {
        headSettingDialog dialog(&m_window);
        dialog.showPop();
        announcePairs(entries(1, 2));
        // Leaves a menu open on purpose, so the unplugging has to close it as well.
        QTest::mouseClick(dialog.soundSelector(), Qt::LeftButton);
        // The checks follow without running the event loop, so hiding the dialog, emptying both
        // lists and closing the menu must all happen within this call.
        VorxManager::instance()->vorxModel()->setStatus(E::PLUGOUT);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.currentList()->count(), 0);
        QCOMPARE(dialog.historyList()->count(), 0);
        QVERIFY(!openMenu(&dialog));
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// below for the test slots to be found.
NERBO_UI_TEST_MAIN(TestEarbudSettings)
#include "tst_earbudsettings.moc"
