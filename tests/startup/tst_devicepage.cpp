// The device page inside the shell: the presenter manager turns its switches into screens.

#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/model/HeadsetModel.h"
#include "device/model/VorxModel.h"
#include "startup/PresenterManager.h"
#include "store/db/Dbmanager.h"
#include "support/HeldUsageUploads.h"
#include "support/ui/UiTestMain.h"
#include "ui/device/DeviceView.h"
#include "ui/device/PairManageDialog.h"
#include "ui/device/inputDeviceView.h"
#include "ui/device/recordCard.h"
#include "ui/main/MainView.h"
#include "usage/OpcodeManager.h"

#include <QStackedWidget>

using E = EquipmentNamespace;

// Sets the state of the dongle model by hand, acts on the page as a user or dialog would, and
// looks up which views exist afterwards. The screens go after each row, while the controller and
// the database last for the whole class.
class TestDevicePage : public QObject
{
    Q_OBJECT
private:
    PresenterManager *m = PresenterManager::instance();
    HeldUsageUploads m_gate;

    // Looked up anew on each call, because teardown() in cleanup() ends the page a pointer would
    // refer to.
    DeviceView *devicePage() const { return qobject_cast<DeviceView *>(m->view(QStringLiteral("DEVICE"))); }
    // Finds the inner stack by its object name, so a rename of "stack_Main" has to be followed
    // here. Null while there is no main window.
    QWidget *innerCurrent() const
    {
        auto *main = qobject_cast<MainView *>(m->view(QStringLiteral("MAIN")));
        return main ? main->findChild<QStackedWidget *>(QStringLiteral("stack_Main"))->currentWidget() : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dbmanager::instance()->init());
        OpcodeManager::setUploadGate(&m_gate);
        // Reports eight times the required minimum whatever the real disk holds, so a full test
        // machine cannot keep a recording from starting.
        VorxManager::instance()->setFreeSpaceSource([] { return qint64(8) * VorxManager::MinimumFreeBytes; });
    }

    void cleanup()
    {
        // A recording left open would be closed only at exit, after the cloud client is gone.
        if (VorxManager::instance()->isRecording())
            VorxManager::instance()->stopRecord();
        m->teardown();
    }

    void cleanupTestCase()
    {
        // The gate is a member of this object, so the manager lets go of it before the object
        // ends.
        OpcodeManager::setUploadGate(nullptr);
        VorxManager::destroyInstance();
    }

    void theDevicePageIsTheFirstScreenInTheMainWindow()
    {
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        QVERIFY(devicePage());
        QCOMPARE(innerCurrent(), devicePage());
        QCOMPARE(devicePage()->backGroundType(), 1);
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
        // Set before the click, since this value decides which screen the recording opens: "1" the
        // caption window, "0" the recording screen.
        VorxSetting::instance()->setCommonValue(QStringLiteral("music_record_auto_subtitle_model"), subtitles);
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        VorxModel *dongle = VorxManager::instance()->vorxModel();
        dongle->setEquipmentType(E::W12);
        dongle->setStatus(E::OPENED);
        dongle->connectDevice()->setEquipmentType(E::H23);
        dongle->setAudioInput(true, QStringLiteral("Quillor"));
        dongle->setAudioOutput(true, QStringLiteral("Quillor"));
        dongle->setStatus(E::SPP_CONNECTED);
        // The start has to be enabled before the click on the card below.
        devicePage()->donglePage()->refreshStartEnable(true);
        QTest::mouseClick(devicePage()->donglePage()->captionCard(), Qt::LeftButton);
        // Checked without waiting, as the click itself changes the status; the screen may follow
        // later from the event loop.
        QCOMPARE(dongle->recordStatus(), E::RS_CAPTION);
        QTRY_VERIFY(m->view(screen));
        QTRY_VERIFY(m->view(screen)->isVisible());
        // Looks up the screen that was not asked for: with "1" SUSPEND is open and RECORD must not
        // exist, with "0" the other way round.
        QCOMPARE(m->view(screen == QLatin1String("SUSPEND") ? QStringLiteral("RECORD") : QStringLiteral("SUSPEND")), nullptr);
    }

    void theDongleDialogsFirmwareRequestOpensTheUpgradePage()
    {
        m->switchView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
        // Emits the dialog's signal directly without showing the dialog, so only the path from the
        // signal to the new screen is tested.
        emit devicePage()->donglePage()->pairDialog()->sg_switchView(QStringLiteral("FIRMWAREUPGRADE"), QStringLiteral("MAIN"));
        QTRY_VERIFY(m->view(QStringLiteral("FIRMWAREUPGRADE")));
    }
};

NERBO_UI_TEST_MAIN(TestDevicePage)
#include "tst_devicepage.moc"
