#pragma once

#include "platform/ota/vorx_ota.h"
#include "ui/IScreenViews.h"

#include <QFuture>
#include <QLibrary>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <atomic>

class CheckedDownload;
class QLabel;
class QProgressBar;
class QPushButton;

// The dongle firmware upgrade page (FIRMWAREUPGRADE): downloads the announced firmware
// through the checked download path, hands it to the firmware module libvorx_ota.so and
// runs the module's blocking upgrade on a thread of the global pool, showing one of four
// panels: upgrading, done, failed, dongle removed. Owned by its presenter; the module,
// loaded once by its full path, and its instance live as long as the page.
//
// GUI thread, apart from runOta and otaProgressUpdate, which run on the pool thread and
// touch only m_progress and the module; their reports reach the widgets queued. One
// upgrade at a time: while one runs, load shows it and starts nothing. Pulling the dongle
// out while the attempt waits or downloads ends it, so nothing is flashed later; a flash
// already under way cannot be stopped and counts as running until the module returns. The
// destructor waits for a running flash to end.
class FirmwareUpgrades : public QWidget, public IGuideView
{
    Q_OBJECT
public:
    enum Panel { Upgrading = 0, Done = 1, Failed = 2, Removed = 3 };
    // Where an attempt stands: none, the pause before the download, the download, the flash.
    enum class Stage { Idle, Waiting, Downloading, Flashing };

    static constexpr int DefaultStartDelayMs = 4000;
    static constexpr char FirmwareFolder[] = "firmware";
    static constexpr char FirmwareName[] = "firmware.bin";

    explicit FirmwareUpgrades(QWidget *parent = nullptr);
    ~FirmwareUpgrades() override;

    // Shows the upgrading panel and starts the download, after the start delay when the
    // earbuds were just disconnected for it; while an upgrade runs only shows the page.
    void load() override;

    // Loads the module once; the functions it lacks stay null.
    void loadDllFunc();
    // Downloads the firmware the stored announcement names.
    void updateFirmware();
    // Pool thread: the module's upgrade, start to end.
    void runOta();
    // Pool thread: the module's progress, stored and handed to the GUI thread.
    void otaProgressUpdate(int percentage);
    void updatePanel(int type);

    // The pause before the download after the earbuds were disconnected.
    void setStartDelayMs(int ms) { m_startTimer.setInterval(ms); }
    // How long the download may receive nothing before it fails.
    void setDownloadStallTimeoutMs(int ms) { m_downloadStallMs = ms; }
    int panel() const { return m_panel; }
    Stage stage() const { return m_stage; }
    // True from a load that starts an upgrade until the attempt ended.
    bool isRunning() const { return m_stage != Stage::Idle; }

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void sg_downLoadOver();

public slots:
    void downLoadOver();

private:
    void build();
    void showProgress(int percentage);
    void onOtaEnded(int lastPercentage);
    void fail(const QString &reason);
    // Ends an attempt that has not reached the flash: no timer, no download.
    void endAttempt();
    void onDongleChanged(int propertyID, QVariant oldValue, QVariant newValue);

    QLibrary m_module;
    addfilePath_fn m_otaAddFilePathFunc = nullptr;
    hidOtaProgress_fn m_otaprogressUpdateFunc = nullptr;
    vorxOta_createInst_fn m_createMicroInst = nullptr;
    void *m_instance = nullptr; // the module's; lives until the module is unloaded

    int m_panel = Upgrading;
    std::atomic<int> m_progress{0};
    QString m_firmwarePath;
    Stage m_stage = Stage::Idle;
    QTimer m_startTimer;
    int m_downloadStallMs;
    QPointer<CheckedDownload> m_download;
    QFuture<void> m_ota;

    QLabel *m_image = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_button = nullptr;
};
