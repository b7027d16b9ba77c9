// The device page on the real controller over the simulated dongle and earbuds: what it
// sends is seen as frames, what it shows comes from the dongle's reports.

#include "cloud/http/HttpService.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "../../device/controller/ControllerFixture.h"
#include "device/model/HeadsetModel.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/HeldUsageUploads.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/SimEarbuds.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/device/DeviceView.h"
#include "ui/device/connectDeviceview.h"
#include "ui/ClickWidget.h"
#include "ui/device/inputDeviceView.h"
#include "ui/device/recordCard.h"
#include "usage/OpcodeManager.h"

#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedWidget>

using E = EquipmentNamespace;

namespace {

// Byte 1 of a frame tells its kind and byte 3 the command id; a frame of another kind gives -1,
// which no id can be. The casts matter because char may be signed: an id of 0x90 would otherwise
// come out as -112.
int devicePageSimDongleId(const QByteArray &frame)
{
    return static_cast<quint8>(frame.at(1)) == SimDongle::DongleFrame ? static_cast<quint8>(frame.at(3)) : -1;
}

// Builds a dongle report for the given command, with attribute 1 holding a single byte: 1 while
// searching, 0 when the search is over.
QByteArray devicePageSimSearch(quint8 commandId, bool searching)
{
    return SimDongle::dongleReport(commandId, SimDongleReadOut::attribute(1, QByteArray(1, searching ? '\x01' : '\x00')));
}

// Gives an empty string both when no toast box exists and when it is hidden, so a test can compare
// with QString() to say that no toast shows.
QString devicePageSimToast()
{
    ToastDlg *box = Toast::instance()->dialog();
    return box && box->isVisible() ? box->text() : QString();
}

} // namespace

// The tests form one story and depend on their order, which Qt Test takes from the declarations:
// the first plugs the dongle in, the second searches with it, the third connects the earbuds. One
// fixture and one view live through all of them, so a test run alone lacks the state left by those
// before it.
class TestDevicePageSim : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    HeldUsageUploads m_gate;
    std::unique_ptr<ControllerFixture> m_fixture;
    // Declared after the fixture, so it is destroyed first even if cleanupTestCase() did not get
    // to reset it.
    std::unique_ptr<DeviceView> m_view;

    SimDongle &dongle() { return *m_fixture->dongle(); }
    inputDeviceView &cards() { return *m_view->donglePage(); }

    // Takes a frame count noted before an action and returns the ids of what was sent since.
    // Frames that are not dongle frames stay in the list as -1.
    QList<int> dongleIdsFrom(int from)
    {
        QList<int> ids;
        const QList<QByteArray> frames = dongle().frames();
        for (int i = from; i < frames.size(); ++i)
            ids << devicePageSimDongleId(frames.at(i));
        return ids;
    }

    // Like dongleIdsFrom(), but keeps only the frames relayed to the earbuds with the given id, so
    // the size of the list tells how often a command was sent.
    QList<QByteArray> relayedFrom(int from, int id)
    {
        QList<QByteArray> out;
        const QList<QByteArray> frames = dongle().frames();
        for (int i = from; i < frames.size(); ++i) {
            if (SimEarbuds::relayedId(frames.at(i)) == id)
                out << frames.at(i);
        }
        return out;
    }

private slots:
    // Ends with the view at index 0, the page without a dongle, which is where the first test
    // starts from.
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        ControllerFixture::scriptCloud(m_cloud);
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        // Long enough that a toast is still there when a test reads it; the test that raises one
        // hides it itself.
        Toast::instance()->setDuration(60000);
        VorxSetting::instance()->setCommonValue(QStringLiteral("guide_over"), QStringLiteral("1"));
        VorxSetting::instance()->setCommonValue(QStringLiteral("updateprogress_down_load_url"), QString());

        m_fixture = std::make_unique<ControllerFixture>(ControllerFixture::Instance::ProcessWide);
        m_view = std::make_unique<DeviceView>();
        m_view->setLoadingInterval(50);
        m_view->setAnnouncementInterval(100);
        m_view->resize(964, 724);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_VERIFY(m_view->root()->isVisible());
        QCOMPARE(m_view->stack()->currentIndex(), 0);
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    // Takes things down from the user's side inwards: the view first, then the open HTTP replies,
    // the gate, and at last the fixture, whose finish() must return an empty list.
    void cleanupTestCase()
    {
        m_view.reset();
        QTRY_VERIFY(HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        OpcodeManager::setUploadGate(nullptr);
        QCOMPARE(m_fixture->finish(), QStringList());
        m_fixture.reset();
    }

    // Plugs the dongle in without earbuds. The view has to move to index 2 by itself, with
    // recording allowed although no earbuds are connected.
    void aSecondGenerationDongleArrives()
    {
        QVERIFY(m_fixture->plugInAndReadOut(true));
        QTRY_COMPARE(m_view->stack()->currentIndex(), 2);
        QCOMPARE(cards().earbudName()->text(), QStringLiteral("Earbuds not connected"));
        QVERIFY(cards().recordingEnabled());
        QVERIFY(cards().sceneCard()->isVisible());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(m_view.get(), QStringLiteral("sim-dongle-page"))));
    }

    void connectSearchesAndCancelStops()
    {
        QVERIFY(StoreFixture::run({QStringLiteral("DELETE FROM t_op_code")}));
        // Without these answers the simulated dongle would not confirm the search. The reply to 38
        // carries the value 1 as well, yet the view must leave the search page on it.
        dongle().onCommand(37, [](const QByteArray &) { return QList<QByteArray>{devicePageSimSearch(37, true)}; });
        dongle().onCommand(38, [](const QByteArray &) { return QList<QByteArray>{devicePageSimSearch(38, true)}; });
        // Counted before the click, so command 37 can only be found if this click caused it.
        int from = dongle().frames().size();
        QTest::mouseClick(cards().connectButton(), Qt::LeftButton);
        QTRY_VERIFY(dongleIdsFrom(from).contains(37));
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT EVENTID FROM t_op_code WHERE EVENTID = 'K0069'")).size(), 1);
        QTRY_COMPARE(m_view->stack()->currentIndex(), 1);
        QCOMPARE(m_view->backGroundType(), 2);

        from = dongle().frames().size();
        QTest::mouseClick(m_view->searchPage()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(dongleIdsFrom(from).contains(38));
        QTRY_COMPARE(m_view->stack()->currentIndex(), 2);
        // A search that the user cancels ends silently, unlike the one below that the dongle ends,
        // which raises a toast.
        QCOMPARE(devicePageSimToast(), QString());

        // The dongle starts and ends a search by itself: "Device not found".
        dongle().push(devicePageSimSearch(41, true));
        // Report 41 comes without any command from the page: value 1 opens the search page, value
        // 0 closes it.
        QTRY_COMPARE(m_view->stack()->currentIndex(), 1);
        dongle().push(devicePageSimSearch(41, false));
        QTRY_COMPARE(m_view->stack()->currentIndex(), 2);
        QCOMPARE(devicePageSimToast(), QStringLiteral("Device not found"));
        // With the long duration set at the start, the toast would otherwise still be showing in
        // the next test.
        Toast::instance()->dialog()->hide();
    }

    // Needs the dongle plugged in by the first test. The link report alone must bring the status
    // to SPP_CONNECTED and fill the earbud card.
    void theEarbudsConnectAndTheNoiseButtonsSend()
    {
        dongle().push(SimDongleReadOut::linkReport(true));
        QVERIFY(m_fixture->waitForStatus(E::SPP_CONNECTED));
        QTRY_COMPARE(cards().earbudName()->text(), m_fixture->model().connectDevice()->name());
        // Two empty names would pass the comparison above, so the name is also checked for
        // content.
        QVERIFY(!cards().earbudName()->text().isEmpty());
        QVERIFY(cards().batteryPercent()->isVisible());
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(cards().earbudCard(), QStringLiteral("sim-earbuds"))));

        // Each button asks the controller for its mode, which the earbuds get as one frame
        // (the controller maps the mode to the earbud kind's own levels).
        const int values[3] = {3, 1, 2};
        // The button's index is not its mode: buttons 0, 1 and 2 ask for 3, 1 and 2. The capture
        // and the frame count are taken anew in each pass, so both checks see this click alone.
        // The log line must be there as soon as the click returns, while the frame is waited for.
        for (int i = 0; i < 3; ++i) {
            LogCapture log;
            const int from = dongle().frames().size();
            QTest::mouseClick(cards().denoiseButton(i), Qt::LeftButton);
            QVERIFY(log.contains(QStringLiteral("setHeadsetDenoise=%1").arg(values[i])));
            QTRY_COMPARE(relayedFrom(from, 0x5A53).size(), 1);
        }
    }
};

NERBO_UI_TEST_MAIN(TestDevicePageSim)
#include "tst_devicepage_sim.moc"
