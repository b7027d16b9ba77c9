/*
 * Drives the recording page inside the real main window by giving the device model the statuses
 * and audio reports of a dongle, then checks which page the window ends on. A test opens the page
 * through the presenter manager, sets a scene status to start the recording and sets idle to end
 * it. The presenter manager, the device model and the recording manager are process-wide, so what
 * one test leaves in them would reach the next; the clean-up after each test stops a running
 * recording, resets the status and tears the views down.
 */
#include "support/LogCapture.h"
#include "support/recording/ToneFrames.h"
#include "support/hid/SimDongleReadOut.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/VorxModel.h"
#include "recording/RecordManager.h"
#include "startup/PresenterManager.h"
#include "store/db/Dbmanager.h"
#include "ui/ClickWidget.h"
#include "ui/MaterialDetailMoreMenuChild.h"
#include "ui/main/MainView.h"
#include "ui/recording/RecordingView.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

using E = EquipmentNamespace;

// The recording page as the shell shows it: created by the presenter manager's switch to
// RECORD inside the real main window, following the process-wide recording manager, and
// handing over to the record list or the device page when the recording ends.
class TestRecordingPage : public QObject
{
    Q_OBJECT

private:
    PresenterManager *m = PresenterManager::instance();

    MainView *mainView() const { return qobject_cast<MainView *>(m->view(QStringLiteral("MAIN"))); }
    // The window has two stacks, found by object name. The tests look for DEVICE and MATERIAL as
    // the current page of this one, and for RECORD as the current page of the one outer() reads.
    QWidget *current() const
    {
        return mainView()->findChild<QStackedWidget *>(QStringLiteral("stack_Main"))->currentWidget();
    }
    QWidget *outer() const
    {
        return mainView()->findChild<QStackedWidget *>(QStringLiteral("stack"))->currentWidget();
    }
    VorxModel *model() { return VorxManager::instance()->vorxModel(); }
    RecordManager *manager() { return RecordManager::instance(); }

    // Null when the switch gave no RecordingView or the window was not exposed in time, so callers
    // check the result first. Calling it with the page already open must give the same page again.
    RecordingView *openPage()
    {
        m->switchView(QStringLiteral("RECORD"), QStringLiteral("MAIN"));
        auto *page = qobject_cast<RecordingView *>(m->view(QStringLiteral("RECORD")));
        if (page && !QTest::qWaitForWindowExposed(mainView()))
            return nullptr;
        return page;
    }

    void feedAudio(int frames)
    {
        for (const QByteArray &frame : ToneFrames::encode(frames, 440, 8000))
            model()->paraResult(SimDongleReadOut::audioReport(true, frame));
    }

private slots:
    void initTestCase()
    {
        // Only an unset variable is filled in, so a caller's own choice stays. The path keeps a
        // PulseAudio client away from the sound server of the machine that runs the tests.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            qputenv("PULSE_SERVER",
                    QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-sound-server");
        QVERIFY(Dbmanager::instance()->init());
        // A fixed 2^40 bytes (1 TiB) of free space, so that no result depends on how full the test
        // machine's disk is.
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(1) << 40; });
        VorxSetting::instance()->setCommonValue(QStringLiteral("record_width_type"), QStringLiteral("0"));
    }

    void cleanup()
    {
        // This also runs after a test that failed half-way, when the recording may still be going
        // on.
        if (manager()->isRecording())
            manager()->Stop(false);
        model()->setRecordStatus(E::RS_IDLE, false);
        m->teardown();
        // A view that outlived the teardown would be reused by the next test's switch instead of
        // being built anew.
        QVERIFY(m->liveNames().isEmpty());
    }

    void theSwitchShowsThePageAndASecondBuildsNothing()
    {
        RecordingView *page = openPage();
        QVERIFY(page);
        QCOMPARE(outer(), page);
        QVERIFY(page->isVisible());
        model()->setRecordStatus(E::RS_SCENE, true);
        QTRY_COMPARE(page->titleLabel()->text(), QStringLiteral("Performing live recording..."));
        // Counted once the title has settled, so the widgets are those of a running recording. The
        // pointer comparison alone would miss a second set of widgets built into the same page.
        const int widgets = page->findChildren<QWidget *>().size();
        QCOMPARE(openPage(), page);
        QCOMPARE(page->findChildren<QWidget *>().size(), widgets);
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("Performing live recording..."));
        // The page asks the window for its width.
        QCOMPARE(mainView()->minimumWidth(), 1065);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(mainView(), QStringLiteral("main-window-recording"))));
    }

    void theEndHandsOverAndThePageGoes_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("next");
        QTest::newRow("kept record") << 120 << "MATERIAL";
        QTest::newRow("empty record") << 0 << "DEVICE";
    }
    void theEndHandsOverAndThePageGoes()
    {
        QFETCH(int, frames);
        QFETCH(QString, next);
        // The QPointer turns null when the page is destroyed, which is what the wait for !page
        // below relies on.
        QPointer<RecordingView> page = openPage();
        QVERIFY(page);
        model()->setRecordStatus(E::RS_SCENE, true);
        QTRY_VERIFY(manager()->isRecording());
        feedAudio(frames);
        // The dongle's button ends the recording.
        model()->setRecordStatus(E::RS_IDLE, true);
        QTRY_VERIFY(!page);
        QVERIFY(!m->isLive(QStringLiteral("RECORD")));
        QVERIFY(m->isLive(next));
        QVERIFY(outer() != nullptr);
        QVERIFY(mainView()->findChild<QStackedWidget *>(QStringLiteral("stack"))->currentIndex() != 1);
        QCOMPARE(current(), m->view(next));
        // The record list needs a second view beside MATERIAL, so both must be live after the
        // hand-over.
        if (next == QLatin1String("MATERIAL"))
            QVERIFY(m->isLive(QStringLiteral("MATERIALLIST")));
    }

    void anEndWithThePageWidthMenuOpenLeavesNoCrash()
    {
        QPointer<RecordingView> page = openPage();
        QVERIFY(page);
        model()->setRecordStatus(E::RS_SCENE, true);
        QTRY_VERIFY(manager()->isRecording());
        QPointer<QMenu> menu;
        // Queued before the press, because the press does not return while the menu is open: the
        // menu's own event loop is what runs this lambda.
        QTimer::singleShot(0, page, [&] {
            menu = page->openMenu();
            QVERIFY(menu);
            model()->setRecordStatus(E::RS_IDLE, true);
            // The page stays until the menu's loop has returned.
            QVERIFY(page);
        });
        auto *more = page->findChild<ClickWidget *>(QStringLiteral("moreW"));
        QTest::mousePress(more, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        QTRY_VERIFY(!page);
        // The menu must be gone together with the page.
        QVERIFY(!menu);
        QVERIFY(!m->isLive(QStringLiteral("RECORD")));
        // No audio was fed, so the recording ends as in the "empty record" row and the device page
        // follows.
        QCOMPARE(current(), m->view(QStringLiteral("DEVICE")));
    }
};

NERBO_UI_TEST_MAIN(TestRecordingPage)
#include "tst_recordingpage.moc"
