/*
 * Drives the application's one screen manager through its real main window and views, and checks
 * which screens are live, which widgets exist and in what order things happened. Tests ask the
 * manager to switch, remove or relay, then read three sources: its list of live names, the log
 * lines captured meanwhile, and the current pages of the window's two nested page stacks. The
 * outer stack holds the tab page at index 0 and full-window pages such as sign-in after it; the
 * inner one holds the tab screens. The manager outlives each test, so a teardown after each one
 * gives the next an empty start. Many deletions are deferred, so tests run the event queue before
 * checking that a pointer went null.
 */
#include "support/LogCapture.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "core/session/LoginEvent.h"
#include "recording/RecordManager.h"
#include "startup/PresenterManager.h"
#include "store/db/Dbmanager.h"
#include "ui/BasePopDialog.h"
#include "ui/IBasePresenter.h"
#include "ui/ViewNameEnum.h"
#include "ui/main/MainView.h"
#include "ui/material/MaterialView.h"

#include <QPainter>
#include <QPointer>
#include <QStackedWidget>

#include <algorithm>

namespace {

// The positions of the first log lines containing each text, in the order given; -1 for
// a text never logged.
QList<int> positions(const LogCapture &log, const QStringList &texts)
{
    // The result has one entry per text, so its indexes match the argument's. Matching is by
    // substring, and two texts found first in the same line get the same position, which
    // ascending() rejects.
    QList<int> found;
    const QStringList lines = log.messages();
    for (const QString &text : texts) {
        int at = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(text)) {
                at = i;
                break;
            }
        }
        found << at;
    }
    return found;
}

// Counts the sign-in events that reach an object, letting them go on.
class LoginEventCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == LoginEvent::EventType)
            ++count;
        return false;
    }
};

// True when every text was logged and each first appeared on a later line than the one before: {3,
// 5, 9} passes, {3, 3} fails on the tie and {-1, 2} fails because the first text is absent. An
// empty list passes.
bool ascending(const QList<int> &values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i) < 0 || (i > 0 && values.at(i) <= values.at(i - 1)))
            return false;
    }
    return true;
}

// Works on a copy, so the caller's list keeps its order. The tests compare live names as a set,
// which means the expected lists must be written alphabetically.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

// Screens by name: the creation table, the switch order, removal, relays and teardown,
// with the real main window and the empty views.
class TestPresenterManager : public QObject
{
    Q_OBJECT

private:
    // The same instance serves every test function, so whatever screens one test leaves live would
    // be seen by the next if cleanup() did not remove them.
    PresenterManager *m = PresenterManager::instance();

    // Looked up afresh on each call, because teardown deletes the window between tests and a
    // stored pointer would dangle.
    MainView *mainView() const { return qobject_cast<MainView *>(m->view(QStringLiteral("MAIN"))); }

    // Calls the method by its name through the meta-object, so a signal or a non-public slot can
    // be reached as well. Target and caller share a thread, so the call has finished on return and
    // its effects can be checked at once. A wrong name or argument type is found only at run time,
    // as a failed QVERIFY, which leaves this helper but not the calling test.
    void invoke(QObject *target, const char *method, const QString &a)
    {
        QVERIFY(QMetaObject::invokeMethod(target, method, Q_ARG(QString, a)));
    }

    void invoke(QObject *target, const char *method, const QString &a, const QString &b)
    {
        QVERIFY(QMetaObject::invokeMethod(target, method, Q_ARG(QString, a), Q_ARG(QString, b)));
    }

private slots:
    // Qt Test skips all the test functions when this fails, so no screen is created without an
    // initialised database.
    void initTestCase() { QVERIFY(Dbmanager::instance()->init()); }

    void cleanup()
    {
        // Runs after each test, also after a failed one, so a test that stops halfway does not
        // pass its screens on.
        m->teardown();
        QVERIFY(m->liveNames().isEmpty());
    }

    void viewNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        // The numbers have gaps, so each is written out and none can be derived from the order of
        // the rows.
        QTest::newRow("DEVICE") << "DEVICE" << 0;
        QTest::newRow("MATERIALLIST") << "MATERIALLIST" << 2;
        QTest::newRow("MATERIALAI") << "MATERIALAI" << 3;
        QTest::newRow("MAIN") << "MAIN" << 7;
        QTest::newRow("SUSPEND") << "SUSPEND" << 8;
        QTest::newRow("FIRMWAREUPGRADE") << "FIRMWAREUPGRADE" << 10;
        // Names are matched with case: "MAIN" gives 7 while "main" gives the same -1 as a name
        // that does not exist.
        QTest::newRow("lower case") << "main" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("unknown") << "HELP" << -1;
    }

    void viewNames()
    {
        QFETCH(QString, name);
        QFETCH(int, value);
        QCOMPARE(viewNameToEnum(name), value);
    }

    void signInFirstCreatesTheMainWindowThenThePage()
    {
        // Capturing has to start before the switch, since the order of creation is read from the
        // lines the switch itself logs.
        LogCapture log;
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        QCOMPARE(sorted(m->liveNames()), (QStringList{"LOGIN", "MAIN"}));
        // The window must be created and initialised before the page's presenter exists, because
        // the page is then added to that window, built and brought forward.
        QVERIFY(ascending(positions(log, {"createPresenter MAIN", "initWidget", "createPresenter LOGIN",
                                          "addSubView LOGIN", "LoginView built", "loadSubView LOGIN"})));
        MainView *window = mainView();
        QVERIFY(window->isVisible());
        auto *outer = window->findChild<QStackedWidget *>(QStringLiteral("stack"));
        QCOMPARE(outer->currentWidget(), m->view(QStringLiteral("LOGIN")));
        // Index 0 of the outer stack is the tab page, so the first full-window page gets 1.
        QCOMPARE(window->outerIndexes().value(QStringLiteral("LOGIN")), 1);
    }

    void aSecondSwitchCreatesNothing()
    {
        // The first switch runs before the capture starts; its creation lines would otherwise be
        // found by the check for none.
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        const QPointer<QWidget> device = m->view(QStringLiteral("DEVICE"));
        LogCapture log;
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        // A single -1 means that no line mentions a creation, for the page or for the window.
        QCOMPARE(positions(log, {"createPresenter"}), QList<int>{-1});
        // MAIN reloads, then DEVICE, then MAIN brings DEVICE forward.
        QVERIFY(ascending(positions(log, {"initWidget", "loadSubView DEVICE"})));
        QCOMPARE(m->view(QStringLiteral("DEVICE")), device.data());
        auto *inner = mainView()->findChild<QStackedWidget *>(QStringLiteral("stack_Main"));
        QCOMPARE(inner->currentWidget(), device.data());
        QVERIFY(mainView()->findChild<QWidget *>(QStringLiteral("home_tab_device_side"))->isVisible());
    }

    void recordListBringsItsLibraryPageAndAiPanel()
    {
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("MATERIALLIST"), QStringLiteral("MATERIAL"));
        // Two switches give five live names: each call also creates the container named second,
        // and the record list brings the AI panel along.
        QCOMPARE(sorted(m->liveNames()), (QStringList{"DEVICE", "MAIN", "MATERIAL", "MATERIALAI", "MATERIALLIST"}));
        auto *library = qobject_cast<MaterialView *>(m->view(QStringLiteral("MATERIAL")));
        QCOMPARE(library->listView(), m->view(QStringLiteral("MATERIALLIST")));
        QCOMPARE(library->aiView(), m->view(QStringLiteral("MATERIALAI")));
        // DEVICE already sits in the inner stack, so the library page comes second there, at 1.
        QCOMPARE(mainView()->innerIndexes().value(QStringLiteral("MATERIAL")), 1);
    }

    void aiPanelAloneCreatesNothing()
    {
        // The container is still created although the panel asked for is not; the panel comes only
        // together with the record list, as the test above shows.
        m->switchView(QStringLiteral("MATERIALAI"), QStringLiteral("MATERIAL"));
        QCOMPARE(sorted(m->liveNames()), QStringList{"MATERIAL"});
        QVERIFY(!qobject_cast<MaterialView *>(m->view(QStringLiteral("MATERIAL")))->aiView());
    }

    void unknownNamesCreateNothing()
    {
        m->switchView(QStringLiteral("HELP"), QString());
        QVERIFY(m->liveNames().isEmpty());
        // The container is handled independently of the screen, so an unknown screen name still
        // leaves MAIN live. With an empty container, as above, nothing is created.
        m->switchView(QStringLiteral("HELP"), QStringLiteral("MAIN"));
        QCOMPARE(m->liveNames(), QStringList{"MAIN"});
        // Asking for the presenter directly, without a switch, makes no AI panel either.
        m->createPresenter(QStringLiteral("MATERIALAI"));
        QCOMPARE(m->liveNames(), QStringList{"MAIN"});
    }

    void captionWindowStandsAlone()
    {
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        // Starts only after the main window is up, so the window's own initialisation lines stay
        // out of this log.
        LogCapture log;
        m->switchView(QStringLiteral("SUSPEND"), QString());
        QWidget *caption = m->view(QStringLiteral("SUSPEND"));
        QVERIFY(caption->isVisible());
        QVERIFY(!caption->parentWidget());
        QVERIFY(log.contains(QStringLiteral("ADD SUSPEND")));
        // The caption window builds itself; the main window is neither asked nor built.
        QVERIFY(log.contains(QStringLiteral("initWidget actualWidth")));
        QCOMPARE(positions(log, {"loadSubView"}), QList<int>{-1});
        const QStringList lines = log.messages();
        // Both windows log "initWidget", so the text alone cannot tell them apart; the source file
        // name in the captured line does.
        QVERIFY(std::none_of(lines.begin(), lines.end(), [](const QString &line) {
            return line.contains(QStringLiteral("MainView.cpp")) && line.contains(QStringLiteral("initWidget"));
        }));
        QVERIFY(mainView()->isVisible());
    }

    void removedScreensComeBackFresh()
    {
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        const QPointer<IBasePresenter> presenter = m->presenter(QStringLiteral("LOGIN"));
        const QPointer<QWidget> page = m->view(QStringLiteral("LOGIN"));
        invoke(page, "onClose", QStringLiteral("LOGIN"));
        // The name is released at once while the presenter is only scheduled for deletion. It must
        // therefore still exist on the next check and be gone once the deferred deletions have
        // run.
        QVERIFY(!m->isLive(QStringLiteral("LOGIN")));
        QVERIFY(presenter);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!presenter);
        // The main window deletes the closed page as well.
        QVERIFY(!page);
        // Removing a screen that is no longer live must be harmless and must not stop it from
        // being created again.
        m->removeView(QStringLiteral("LOGIN"));
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        QVERIFY(m->isLive(QStringLiteral("LOGIN")));
        QVERIFY(m->view(QStringLiteral("LOGIN")) != page.data());
    }

    void closedRecordingAndSignInPagesAreFreed()
    {
        // Finds the stack on each use instead of keeping a pointer to it.
        const auto outer = [this] { return mainView()->findChild<QStackedWidget *>(QStringLiteral("stack")); };
        QList<QPointer<QWidget>> pages;
        for (int recording = 0; recording < 3; ++recording) {
            m->switchView(QStringLiteral("RECORD"), QStringLiteral("MAIN"));
            const QPointer<QWidget> page = m->view(QStringLiteral("RECORD"));
            QVERIFY(page);
            QCOMPARE(outer()->currentWidget(), page.data());
            // The tab page plus the current recording page. A page left over from an earlier round
            // would make this 3 in the second round and 4 in the third.
            QCOMPARE(outer()->count(), 2);
            pages << page;
            invoke(page, "onClose", QStringLiteral("RECORD"));
            QVERIFY(!m->isLive(QStringLiteral("RECORD")));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Only the tab page is left; the three recording pages are gone.
        QCOMPARE(outer()->count(), 1);
        QCOMPARE(outer()->currentIndex(), 0);
        for (const QPointer<QWidget> &page : qAsConst(pages))
            QVERIFY(!page);
        // The name-to-index map must lose its entries together with the pages, or later lookups
        // would point at pages that are gone.
        QVERIFY(mainView()->outerIndexes().isEmpty());

        // The sign-in page goes with its screen once the sign-in is done.
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        const QPointer<QWidget> signIn = m->view(QStringLiteral("LOGIN"));
        const QPointer<IBasePresenter> signInPresenter = m->presenter(QStringLiteral("LOGIN"));
        // The event is posted, so nothing happens until the event loop runs; the retrying check
        // below runs it until the page has been deleted.
        QCoreApplication::postEvent(m, new LoginEvent);
        QTRY_VERIFY(!signIn);
        QVERIFY(!signInPresenter);
        QVERIFY(!m->isLive(QStringLiteral("LOGIN")));
        QCOMPARE(outer()->count(), 1);
    }

    void pagesComeForwardByWidgetAfterTheSignInPageLeaves()
    {
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("FIRMWAREUPGRADE"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        QWidget *firmware = m->view(QStringLiteral("FIRMWAREUPGRADE"));
        // The tab page is 0, LOGIN 1 and FIRMWAREUPGRADE 2. DEVICE belongs to the inner stack and
        // takes no number here.
        QCOMPARE(mainView()->outerIndexes().value(QStringLiteral("FIRMWAREUPGRADE")), 2);
        QCoreApplication::postEvent(m, new LoginEvent);
        QTRY_VERIFY(!mainView()->outerIndexes().contains(QStringLiteral("LOGIN")));
        // Once LOGIN leaves, the pages behind it move down by one. An index remembered from
        // before, 2 here, would no longer name the firmware page, so the switch below is checked
        // by widget.
        QCOMPARE(mainView()->outerIndexes().value(QStringLiteral("FIRMWAREUPGRADE")), 1);
        auto *outer = mainView()->findChild<QStackedWidget *>(QStringLiteral("stack"));
        m->switchView(QStringLiteral("FIRMWAREUPGRADE"), QStringLiteral("MAIN"));
        QCOMPARE(outer->currentWidget(), firmware);
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        // A tab screen needs both stacks set: the outer one back on the tab page, and the inner
        // one on the screen itself.
        QCOMPARE(outer->currentIndex(), 0);
        QCOMPARE(mainView()->findChild<QStackedWidget *>(QStringLiteral("stack_Main"))->currentWidget(),
                 m->view(QStringLiteral("DEVICE")));
    }

    void viewRequestsReachTheManager()
    {
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        invoke(m->view(QStringLiteral("DEVICE")), "onSwitch", QStringLiteral("SETTING"), QStringLiteral("MAIN"));
        QVERIFY(m->isLive(QStringLiteral("SETTING")));
        auto *inner = mainView()->findChild<QStackedWidget *>(QStringLiteral("stack_Main"));
        QCOMPARE(inner->currentWidget(), m->view(QStringLiteral("SETTING")));
        // The one-argument form asks for the screen alone.
        invoke(m->view(QStringLiteral("SETTING")), "onSwitch", QStringLiteral("SUSPEND"));
        QVERIFY(m->isLive(QStringLiteral("SUSPEND")));
        // The same one-argument request, made on a presenter instead of a view, reaches the
        // manager too.
        QVERIFY(QMetaObject::invokeMethod(m->presenter(QStringLiteral("SUSPEND")), "switchView",
                                          Q_ARG(QString, QStringLiteral("FIRMWAREUPGRADE"))));
        QVERIFY(m->isLive(QStringLiteral("FIRMWAREUPGRADE")));
        // Though no container was named, this screen is placed in the main window's outer stack,
        // unlike the caption window, which stays on its own.
        QCOMPARE(mainView()->outerIndexes().value(QStringLiteral("FIRMWAREUPGRADE")), 1);
    }

    void dataIsRelayedToTheLibraryAndRecordingPages()
    {
        m->switchView(QStringLiteral("SETTING"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("MATERIAL"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("RECORD"), QStringLiteral("MAIN"));
        // The spy and the log capture are set up after the switches, so they record only the
        // delivery made below.
        QSignalSpy relayed(m, &PresenterManager::deliverData);
        LogCapture log;
        invoke(m->view(QStringLiteral("SETTING")), "sg_deliverDataToRecord", QStringLiteral("settingview"),
               QStringLiteral("backup"));
        QCOMPARE(relayed.size(), 1);
        QCOMPARE(relayed.at(0).at(0).toString(), QStringLiteral("settingview"));
        const QStringList lines = log.messages().filter(QStringLiteral("onPresentDeliverData settingview backup"));
        // The manager relays once, and the library and recording pages each log the arrival, which
        // makes two lines.
        QCOMPARE(lines.size(), 2);
    }

    void captionWindowHandsOverToTheRecordingPage()
    {
        m->switchView(QStringLiteral("RECORD"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("SUSPEND"), QString());
        QWidget *caption = m->view(QStringLiteral("SUSPEND"));
        QVERIFY(QTest::qWaitForWindowExposed(caption));
        LogCapture log;
        auto *button = caption->findChild<QWidget *>(QStringLiteral("recording"));
        QVERIFY(button);
        // The press alone triggers the handover; no release is sent.
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        QVERIFY(!caption->isVisible());
        // The recording page must be in front before it is told where the user came from. The
        // message text is matched exactly as the code sends it, spelling included.
        QVERIFY(ascending(positions(log, {"loadSubView RECORD", "onPresentDeliverData suspendview comming"})));

        // The end of the recording closes the window and removes its screen.
        const QPointer<QWidget> window = caption;
        // Emitting the signal directly stands in for a finished recording, so none has to run. The
        // screen's name goes at once, its window only with the deferred deletions.
        emit RecordManager::instance()->recordEnd(QString(), false);
        QVERIFY(!m->isLive(QStringLiteral("SUSPEND")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
    }

    void exitRequestsReachTheApplication()
    {
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        QSignalSpy exit(m, &PresenterManager::sg_exitApp);
        invoke(mainView(), "onClose", QStringLiteral("MAIN"));
        QCOMPARE(exit.size(), 1);
        // A presenter can ask for the exit itself, without the main window being closed; each
        // route adds exactly one request, so the count goes from 1 to 2.
        emit m->presenter(QStringLiteral("DEVICE"))->sg_exitApp();
        QCOMPARE(exit.size(), 2);
    }

    void teardownDeletesPresentersAndWindows()
    {
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        m->switchView(QStringLiteral("SUSPEND"), QString());
        const QPointer<QWidget> window = mainView();
        const QPointer<QWidget> caption = m->view(QStringLiteral("SUSPEND"));
        const QPointer<QWidget> page = m->view(QStringLiteral("LOGIN"));
        const QPointer<IBasePresenter> presenter = m->presenter(QStringLiteral("MAIN"));
        // No events are processed between this call and the checks, so teardown must delete at
        // once. Deletions merely scheduled here would leave the pointers set and fail the test.
        m->teardown();
        QVERIFY(!window);
        QVERIFY(!caption);
        QVERIFY(!page);
        QVERIFY(!presenter);
    }

    void signInEventReachesMainAndTheLiveRecordList_data()
    {
        QTest::addColumn<bool>("listLive");
        QTest::newRow("record list live") << true;
        QTest::newRow("record list not live") << false;
    }

    void signInEventReachesMainAndTheLiveRecordList()
    {
        // The list is optional so that forwarding is checked both with and without a receiver;
        // without it, its counter must stay at 0.
        QFETCH(bool, listLive);
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        if (listLive)
            m->switchView(QStringLiteral("MATERIALLIST"), QStringLiteral("MATERIAL"));
        LoginEventCounter atMain;
        LoginEventCounter atList;
        // Watches the library's presenter further down, and only in the row where the list is
        // live.
        LoginEventCounter atDevice;
        m->presenter(QStringLiteral("MAIN"))->installEventFilter(&atMain);
        if (listLive)
            m->presenter(QStringLiteral("MATERIALLIST"))->installEventFilter(&atList);
        // Takes the activation away from the main window, so that the window being active later
        // shows that the sign-in event raised it.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        QCoreApplication::postEvent(m, new LoginEvent);
        QTRY_COMPARE(atMain.count, 1);
        // The wait above is for MAIN only; by the time it has its event, the list must have
        // received its own, exactly once.
        QCOMPARE(atList.count, listLive ? 1 : 0);
        QVERIFY(!mainView()->outerIndexes().contains(QStringLiteral("LOGIN")));
        QTRY_COMPARE(QApplication::activeWindow(), mainView());

        // A second one only raises the window; one posted to another presenter does nothing.
        QCoreApplication::postEvent(m->presenter(QStringLiteral("MAIN")), new LoginEvent);
        // Posted straight to MAIN's presenter this time, so the count of 2 comes from this event
        // and not from a second relay by the manager.
        QTRY_COMPARE(atMain.count, 2);
        if (listLive) {
            IBasePresenter *library = m->presenter(QStringLiteral("MATERIAL"));
            library->installEventFilter(&atDevice);
            QCoreApplication::postEvent(library, new LoginEvent);
            // The counter lets the event through, so the presenter really receives it, and its
            // screen must still be live afterwards.
            QTRY_COMPARE(atDevice.count, 1);
            QVERIFY(m->isLive(QStringLiteral("MATERIAL")));
        }
        // The sign-in page was the only full-window page; the library screens are inside the inner
        // stack and do not count here.
        QCOMPARE(mainView()->outerIndexes().size(), 0);
    }

    void mainWindowWithTheSignInPage()
    {
        m->switchView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
        MainView *window = mainView();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage image = WidgetGrab::grab(window, QStringLiteral("main-window-sign-in"));
        // The grabbed image is in device pixels, so it is divided by the pixel ratio: 2130 x 1448
        // at a ratio of 2 gives the expected 1065 x 724.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1065, 724));
        // The sign-in page covers the tab column.
        QVERIFY(WidgetGrab::distance(WidgetGrab::pixel(image, QPoint(10, 400)), QColor(0xDD, 0xDD, 0xDD)) > 4);

        // A confirmation over it covers the window exactly and dims it.
        BasePopDialog dialog(m->view(QStringLiteral("LOGIN")));
        // The dialog is a local object whose parent is the sign-in page. It is destroyed when this
        // function ends, before cleanup() deletes the page; were the page deleted first, it would
        // also delete this stack object.
        dialog.showPop();
        dialog.setTexts(QStringLiteral("Connect to another device"),
                        QStringLiteral("The earbuds will be disconnected and then connected to \"Quillor Buds\"."),
                        QStringLiteral("OK"), QStringLiteral("Cancel"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The parent is only a page within the window, yet position and size are compared with the
        // whole window, in global coordinates because the two are separate windows.
        QCOMPARE(dialog.mapToGlobal(QPoint(0, 0)), window->mapToGlobal(QPoint(0, 0)));
        QCOMPARE(dialog.size(), window->size());
        // Grabbing the main window does not include the dialog, so the two pictures are combined
        // here by painting the dialog over a copy. The premultiplied format lets the painter blend
        // its translucent parts.
        QImage covered = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&covered);
            painter.drawPixmap(0, 0, dialog.grab());
        }
        WidgetGrab::save(covered, QStringLiteral("main-window-sign-in-with-basepopdialog"));
        const QColor under = WidgetGrab::pixel(image, QPoint(10, 400));
        const QColor dimmed = WidgetGrab::pixel(covered, QPoint(10, 400));
        // The same point is read before and after the dialog is painted over it, and must drop
        // below half its lightness: from 200, for example, to 99 or less.
        QVERIFY(dimmed.lightness() < under.lightness() / 2);
        // The point works out as (532, 402), slightly below the middle of the window, where the
        // dialog's opaque panel must show its near-white colour.
        QVERIFY(WidgetGrab::near(covered, QPoint(1065 / 2, 724 / 2 + 40), QColor(0xF9, 0xF9, 0xF9), 2));
        dialog.closePop();
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        const QImage tabs = WidgetGrab::grab(window, QStringLiteral("main-window-device"));
        // The same point that had to differ from this grey under the sign-in page must now match
        // it, since the tab column is uncovered.
        QVERIFY(WidgetGrab::near(tabs, QPoint(10, 400), QColor(0xDD, 0xDD, 0xDD), 2));
        // The device page paints its own background, scaled to its size, while it loads.
        QWidget *devicePage = m->view(QStringLiteral("DEVICE"));
        // The point is translated into the page's own coordinates, because the expected background
        // is scaled to the page and not to the window.
        const QPoint inPage = devicePage->mapFrom(window, QPoint(600, 650));
        const QImage background = QImage(QStringLiteral(":/img/Resources/image/ic_device_bg.png"))
                                      .scaled(devicePage->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The tolerance is wider than for flat colours, since a scaled picture can differ slightly
        // from pixel to pixel.
        QVERIFY(WidgetGrab::near(tabs, QPoint(600, 650), background.pixelColor(inPage), 6));
        // The tab buttons are transparent over the column; the selected tab shows its marker.
        const QWidget *device = window->findChild<QWidget *>(QStringLiteral("home_tab_device"));
        const QPoint tabCorner = device->mapTo(window, QPoint(56, 4));
        QVERIFY(WidgetGrab::near(tabs, tabCorner, QColor(0xDD, 0xDD, 0xDD), 4));
        // The marker runs along the left edge of the button, hence x = 1. The tolerance of 40
        // still separates its blue from the grey column.
        QVERIFY(WidgetGrab::near(tabs, device->mapTo(window, QPoint(1, 26)), QColor(0x08, 0x6D, 0xE6), 40));
    }
};

// The test class is declared in this source file, so the generated meta-object code has to be
// included after it.
NERBO_UI_TEST_MAIN(TestPresenterManager)
#include "tst_presentermanager.moc"
