// The device page while the plugged-in dongle's node is refused to this user, on the real
// controller over the simulated dongle: it says what is wrong and what to do, and once the
// node may be opened the dongle's page with its recording cards follows, without a replug.

#include "../../device/controller/ControllerFixture.h"
#include "cloud/http/HttpService.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "store/db/Dbmanager.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/FakeHidDevice.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/Toast.h"
#include "ui/device/DeviceView.h"
#include "ui/device/inputDeviceView.h"
#include "ui/device/outputDeviceView.h"
#include "ui/device/recordCard.h"
#include "usage/OpcodeManager.h"

#include <QLabel>
#include <QNetworkReply>
#include <QStackedWidget>

#include <cerrno>

using E = EquipmentNamespace;

namespace {

// Makes the next open of each of the dongle's interfaces fail with the given errno value. The
// dongle must be attached already, since its interfaces are what gets changed; setting 0 later
// lifts the refusal.
void refuseDongle(SimDongle &dongle, int error)
{
    for (const auto &device : dongle.interfaces())
        device->setOpenError(error);
}

} // namespace

// Each row builds its own fixture and view, has the open refused, waits for the page to explain
// it, then lifts the refusal and waits for the dongle's page. The fake cloud and the upload gate
// are shared by both rows.
class TestDevicePageDenied : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    HeldUsageUploads m_gate;

    // Title and text must both match. The text is taken from the manager, which keeps the check
    // valid when its wording changes; the title is spelled out here.
    static bool showsRefusal(const outputDeviceView &page)
    {
        return page.titleLabel()->text() == QStringLiteral("Quillor cannot be opened")
               && page.textLabel()->text() == VorxManager::openDeniedText();
    }

    // The page's ordinary prompt. It is checked before a refusal and again after one, to show that
    // the refusal text does not stay behind.
    static bool asksForTheDongle(const outputDeviceView &page)
    {
        return page.titleLabel()->text() == QStringLiteral("Please connect to Quillor")
               && page.textLabel()->text()
                      == QStringLiteral("To enable the audio-to-text function, connect to Quillor first.");
    }

private slots:
    // Sets up what the rows share. The cloud is started and scripted before the first fixture or
    // view exists, so their requests find its answers ready.
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        ControllerFixture::scriptCloud(m_cloud);
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        Toast::instance()->setDuration(60000);
        VorxSetting::instance()->setCommonValue(QStringLiteral("guide_over"), QStringLiteral("1"));
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QString());
    }

    // Runs after each row, so requests left from one row do not run into the next.
    void cleanup() { QVERIFY(m_cloud.settle()); }

    // Waits until the HTTP service has no reply objects left as direct children before the gate is
    // taken out.
    void cleanupTestCase()
    {
        QTRY_VERIFY(HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        OpcodeManager::setUploadGate(nullptr);
    }

    // Covers two error codes and two orders of events: EACCES with the dongle there before the
    // page, EPERM with the dongle arriving while the page shows.
    void theRefusalIsShownUntilTheDongleOpens_data()
    {
        QTest::addColumn<bool>("presentAtStart");
        QTest::addColumn<int>("error");
        QTest::newRow("present at the start, node of root's") << true << EACCES;
        QTest::newRow("plugged in while the page shows, open not permitted") << false << EPERM;
    }

    // One path for both rows; only the point at which the refused dongle appears differs.
    void theRefusalIsShownUntilTheDongleOpens()
    {
        QFETCH(bool, presentAtStart);
        QFETCH(int, error);
        ControllerFixture fixture(ControllerFixture::Instance::ProcessWide);
        LogCapture log;
        if (presentAtStart) {
            fixture.attach();
            // Comes after attach(), which provides the dongle, and before init(), so the first
            // attempt to open it is already refused.
            refuseDongle(*fixture.dongle(), error);
            fixture.manager().init();
            // The model knows of the refusal before the view is built. The page must therefore
            // read the present state when it starts and cannot rely on being told of a change.
            QVERIFY(QTest::qWaitFor([&] { return !fixture.model().openDenied().isEmpty(); }, 5000));
        }
        auto view = std::make_unique<DeviceView>();
        view->setLoadingInterval(50);
        view->setAnnouncementInterval(100);
        view->resize(964, 724);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(view->root()->isVisible());
        outputDeviceView &page = *view->noDonglePage();
        if (!presentAtStart) {
            fixture.manager().init();
            // Waits for a failed open without any dongle, so the page is known to show the plain
            // prompt before the refused dongle comes.
            QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("open hid fail")); }, 5000));
            QVERIFY(asksForTheDongle(page));
            fixture.attach();
            // In place before the "add" event is fed, so the open that follows the event meets the
            // refusal.
            refuseDongle(*fixture.dongle(), error);
            fixture.feed(QStringLiteral("add"));
        }

        QTRY_VERIFY_WITH_TIMEOUT(showsRefusal(page), 8000);
        QCOMPARE(view->stack()->currentWidget(), &page);
        QVERIFY(page.textLabel()->isVisible());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(view.get(), QStringLiteral("refused"))));
        // The log names the node and the cause.
        const QString node = QString::fromLatin1(fixture.dongle()->interfaces().first()->identity().path);
        QVERIFY(log.contains(QStringLiteral("open hid of %1 refused to this user: ").arg(node)));

        // No new "add" event is fed and nothing is attached again. Reaching index 2 below proves
        // that the controller tries the node again by itself.
        for (const auto &device : fixture.dongle()->interfaces())
            device->setOpenError(0);
        QTRY_COMPARE_WITH_TIMEOUT(view->stack()->currentIndex(), 2, 8000);
        // The page is no longer the current one, but its text must be back to the prompt for the
        // next time it shows.
        QVERIFY(asksForTheDongle(page));
        QTRY_VERIFY(view->donglePage()->callCard()->isVisible());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(view.get(), QStringLiteral("opened"))));
        // The view goes before the fixture finishes, so no page is using the controller by then.
        // finish() must return an empty list.
        view.reset();
        QCOMPARE(fixture.finish(), QStringList());
    }
};

NERBO_UI_TEST_MAIN(TestDevicePageDenied)
#include "tst_devicepage_denied.moc"
