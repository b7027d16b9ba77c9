// The firmware upgrade from the dongle settings dialog to the device page again, through the
// presenter manager and the main window, with the firmware module built on the flasher
// over the fake HID bus: the simulated dongle and the simulated audio chip on one bus.

#include "../device/controller/ControllerFixture.h"
#include "../platform/ota/OtaContainer.h"

#include "cloud/http/HttpService.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "startup/PresenterManager.h"
#include "store/db/Dbmanager.h"
#include "support/HeldUsageUploads.h"
#include "support/cloud/TestCloud.h"
#include "support/hid/SimChip.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "ui/BasePopDialog.h"
#include "ui/ClickWidget.h"
#include "ui/device/DeviceView.h"
#include "ui/device/PairManageDialog.h"
#include "ui/device/inputDeviceView.h"
#include "ui/firmware/FirmwareUpgrades.h"
#include "ui/main/MainView.h"
#include "usage/OpcodeManager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>

using E = EquipmentNamespace;

// Both cases run against one dongle and one main window set up in initTestCase; init and cleanup
// swap just the chip. A case starts on the device page with the dongle card in view, so it has to
// end by leaving the upgrade page through that page's own button.
class TestFirmwareUpgradeShell : public QObject
{
    Q_OBJECT

    PresenterManager *m = PresenterManager::instance();
    TestCloud m_cloud;
    // Handed to OpcodeManager as a bare pointer, so it has to exist until cleanupTestCase sets the
    // gate back to null.
    HeldUsageUploads m_gate;
    std::unique_ptr<ControllerFixture> m_fixture;
    // Made anew for each case, so the mismatch count and the confirmed id of one run do not carry
    // over into the next.
    std::unique_ptr<SimChip> m_chip;
    // Kept after the container is built, so that the bytes the chip took can be compared with
    // those the cloud served.
    QList<OtaContainerImage> m_images;

    DeviceView *devicePage() const { return qobject_cast<DeviceView *>(m->view(QStringLiteral("DEVICE"))); }
    FirmwareUpgrades *upgradePage() const
    {
        return qobject_cast<FirmwareUpgrades *>(m->view(QStringLiteral("FIRMWAREUPGRADE")));
    }
    // The upgrade page is looked for in the outer stack and the device page in the inner one,
    // stack_Main. Leaving the upgrade therefore shows in both: the outer stack moves off the page
    // and the inner one shows the device page. Null while there is no main window.
    QWidget *outerCurrent() const
    {
        auto *main = qobject_cast<MainView *>(m->view(QStringLiteral("MAIN")));
        return main ? main->findChild<QStackedWidget *>(QStringLiteral("stack"))->currentWidget() : nullptr;
    }
    QWidget *innerCurrent() const
    {
        auto *main = qobject_cast<MainView *>(m->view(QStringLiteral("MAIN")));
        return main ? main->findChild<QStackedWidget *>(QStringLiteral("stack_Main"))->currentWidget() : nullptr;
    }

    // The dongle card, its dialog's new-firmware button and the prompt's "Start upgrade".
    bool startUpgradeFromTheDongleDialog()
    {
        // Goes through the same three clicks as a user and gives up with false at the first widget
        // that is missing, unseen or worded differently. The caller's QVERIFY turns that into a
        // failure.
        QTest::mouseClick(devicePage()->donglePage()->dongleCard(), Qt::LeftButton);
        PairManageDialog *dialog = devicePage()->donglePage()->pairDialog();
        if (!dialog || !QTest::qWaitForWindowExposed(dialog))
            return false;
        QPushButton *upgrade = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->text() == QLatin1String("Upgrade to new firmware"))
                upgrade = button;
        // The button can be among the dialog's children before it is shown, so its visibility is
        // waited for and not just its existence.
        if (!upgrade || !QTest::qWaitFor([upgrade] { return upgrade->isVisible(); }))
            return false;
        QTest::mouseClick(upgrade, Qt::LeftButton);
        BasePopDialog *prompt = nullptr;
        // Searched right after the click with no wait, so the prompt has to be up by the time the
        // click returns. Hidden pop-ups under the same dialog are passed over.
        for (BasePopDialog *shown : dialog->findChildren<BasePopDialog *>())
            if (shown->isVisible())
                prompt = shown;
        if (!prompt || !QTest::qWaitForWindowExposed(prompt))
            return false;
        QPushButton *start = prompt->findChild<QPushButton *>(QStringLiteral("submit"));
        if (!start || start->text() != QLatin1String("Start upgrade"))
            return false;
        QTest::mouseClick(start, Qt::LeftButton);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        ControllerFixture::scriptCloud(m_cloud);
        CloudUrlPolicy::setAllowedForTesting({}, true);
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        VorxSetting::instance()->setCommonValue(QStringLiteral("guide_over"), QStringLiteral("1"));
        // the program's folder holds the firmware module
        SystemConfig::setAppDirPathForTests(QStringLiteral(NERBO_OTA_ONFAKE_FOLDER));
        m_fixture = std::make_unique<ControllerFixture>(ControllerFixture::Instance::ProcessWide);
        // The three images differ in length as well as in id, so an image flashed under another's
        // id fails the byte comparison.
        m_images = {{0x01, otaImageBytes(700, 1)}, {0x02, otaImageBytes(1500, 2)}, {0x04, otaImageBytes(2300, 3)}};
        m_cloud.reply(QStringLiteral("files/quillor-fw-3.bin"), CloudReply::json(otaContainer(m_images)),
                      TestCloud::Route::Raw);
        // The address has to name the path scripted above, rootUrl() followed by
        // files/quillor-fw-3.bin. The announcement is stored before the device page is opened and
        // the dongle is read out.
        const QJsonObject announcement{{"version", "3.0"}, {"remark", "Three images"},
                                       {"url", m_cloud.rootUrl() + QStringLiteral("files/quillor-fw-3.bin")}};
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::UpdateProgressDownLoadUrl),
                                                QString::fromUtf8(QJsonDocument(announcement).toJson()));
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        QVERIFY(devicePage());
        devicePage()->setLoadingInterval(50);
        // The device page exists by now, so it is there when the dongle's read-out comes in.
        QVERIFY(m_fixture->plugInAndReadOut());
        QVERIFY(VorxManager::instance()->isVorx2());
        QTRY_VERIFY(devicePage()->donglePage()->dongleCard()->isVisible());
    }
    void init() { m_chip = std::make_unique<SimChip>(); }
    void cleanup()
    {
        m_chip.reset();
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase()
    {
        m->teardown();
        SystemConfig::setAppDirPathForTests(QString());
        // The pages are torn down first, then the replies still under way are waited for. The gate
        // is withdrawn only once none is left.
        QTRY_VERIFY(HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        OpcodeManager::setUploadGate(nullptr);
        // Each string returned by finish() counts as a failure: the list has to be empty.
        QCOMPARE(m_fixture->finish(), QStringList());
        m_fixture.reset();
        CloudUrlPolicy::resetForTesting();
    }

    void theDongleDialogsUpgradeReachesTheChipAndReturnsToTheDevicePage()
    {
        QVERIFY(startUpgradeFromTheDongleDialog());
        QTRY_VERIFY(upgradePage());
        FirmwareUpgrades *page = upgradePage();
        QTRY_COMPARE(outerCurrent(), static_cast<QWidget *>(page));
        QVERIFY(page->isVisible());
        QProgressBar *bar = page->findChild<QProgressBar *>(QStringLiteral("upgradesProgress"));
        QList<int> values;
        QList<int> confirmedAt;
        // Notes the chip's confirmed id beside each progress value. The two lists grow together,
        // so the last entries tell what the chip had confirmed when the bar reached its end.
        const QMetaObject::Connection recording = connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
            values << value;
            confirmedAt << m_chip->confirmedId();
        });
        // on every way out, a failed check too: no later progress reaches the gone lists
        const auto stopRecording = qScopeGuard([recording] { QObject::disconnect(recording); });
        QTRY_COMPARE_WITH_TIMEOUT(page->panel(), int(FirmwareUpgrades::Done), 60000);

        const QList<SimChip::Image> flashed = m_chip->images();
        QCOMPARE(flashed.size(), m_images.size());
        // Compared index by index, so the images have to arrive in the container's order: ids 1,
        // 2, 4.
        for (int i = 0; i < m_images.size(); ++i) {
            QCOMPARE(flashed.at(i).id, m_images.at(i).id);
            QCOMPARE(flashed.at(i).flashed, m_images.at(i).bytes);
        }
        QVERIFY(values.size() >= 3);
        // The signal fires on a change only, so equal neighbours cannot occur. What this catches
        // is a step back, such as 40 followed by 0 when the next image starts.
        for (int i = 1; i < values.size(); ++i)
            QVERIFY2(values.at(i) > values.at(i - 1), qPrintable(QString::number(i)));
        QCOMPARE(values.last(), 100);
        // At 100 the chip had already confirmed 0xFF; a bar that filled up before the confirmation
        // would have recorded another id here.
        QCOMPARE(confirmedAt.last(), 0xFF);
        QVERIFY(WidgetGrab::hasContent(WidgetGrab::grab(page, QStringLiteral("upgraded"))));

        QPushButton *done = page->findChild<QPushButton *>(QStringLiteral("upgradesBtn"));
        QCOMPARE(done->text(), QStringLiteral("Done"));
        QTest::mouseClick(done, Qt::LeftButton);
        QTRY_VERIFY(outerCurrent() != page);
        QCOMPARE(innerCurrent(), static_cast<QWidget *>(devicePage()));
        QVERIFY(devicePage()->isVisible());
        QVERIFY(!page->isVisible());
    }

    void aChipFailingASegmentForGoodEndsOnTheFailedPanel()
    {
        // High enough to outlast the repeats made within the run, so the upgrade ends in failure
        // instead of recovering.
        m_chip->setMismatches(1000);
        QVERIFY(startUpgradeFromTheDongleDialog());
        FirmwareUpgrades *page = upgradePage();
        QVERIFY(page);
        QTRY_COMPARE(outerCurrent(), static_cast<QWidget *>(page));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isRunning(), 60000);
        QCOMPARE(page->panel(), int(FirmwareUpgrades::Failed));
        // The chip still holds -1, the value for no confirmation, so the failed run did not
        // confirm an image.
        QCOMPARE(m_chip->confirmedId(), -1);
        // The same button as on the finished panel, told apart by its text: "Exit" here, "Done"
        // there.
        QPushButton *exit = page->findChild<QPushButton *>(QStringLiteral("upgradesBtn"));
        QCOMPARE(exit->text(), QStringLiteral("Exit"));
        QTest::mouseClick(exit, Qt::LeftButton);
        QTRY_COMPARE(innerCurrent(), static_cast<QWidget *>(devicePage()));
    }
};

NERBO_UI_TEST_MAIN(TestFirmwareUpgradeShell)
#include "tst_firmwareupgradeshell.moc"
