/*
 * Carries a dongle firmware upgrade from the stored announcement to the flashed device and shows
 * its state on one page. An attempt runs through load, an optional wait, updateFirmware, the
 * checked download, downLoadOver and runOta; m_stage follows it, while m_panel holds what the user
 * sees. The flashing module is a library loaded at run time, and its blocking call runs on a pool
 * thread. Progress and the end come back to the page as queued calls, so widgets are touched only
 * on the page's own thread. Unplugging the dongle ends an attempt that has not begun to flash.
 */
#include "ui/firmware/FirmwareUpgrades.h"

#include "cloud/http/HttpDownload.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "device/equipment/EquipmentNamespace.h"
#include "ui/CheckedDownload.h"

#include <QBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrent>

// Before C++17 a static constexpr array member needs this definition outside the class as soon as
// its address is used, as it is when the names are passed on in updateFirmware.
constexpr char FirmwareUpgrades::FirmwareFolder[];
constexpr char FirmwareUpgrades::FirmwareName[];

namespace {

// Below this percentage the bar stays empty.
constexpr int kFirmwareFirstShownPercent = 7;

const char kFirmwareDoing[] = ":/img/Resources/image/firmwareupgrades/upgrades_doing.png";
const char kFirmwareOk[] = ":/img/Resources/image/firmwareupgrades/upgrades_ok.png";
const char kFirmwareErr[] = ":/img/Resources/image/firmwareupgrades/upgrades_err.png";

// The module's progress function: context is the page.
void firmwareUpgradesProgress(void *context, int percent)
{
    // Runs on whatever thread the module calls from, so it goes no further than otaProgressUpdate,
    // which touches no widget.
    static_cast<FirmwareUpgrades *>(context)->otaProgressUpdate(percent);
}

} // namespace

FirmwareUpgrades::FirmwareUpgrades(QWidget *parent) : QWidget(parent), m_downloadStallMs(HttpDownload::StallTimeoutMs)
{
    setObjectName(QStringLiteral("FirmwareUpgrades"));
    // The widgets come first, because the handlers connected below write to them. The module's
    // functions must be loaded before the instance can be created; without an instance the page
    // still works, and downLoadOver reports the failure.
    build();
    loadDllFunc();
    if (m_createMicroInst)
        m_instance = m_createMicroInst();
    connect(VorxManager::instance()->vorxModel(), &EquipmentModel::notifyPropertyIDChanged, this,
            &FirmwareUpgrades::onDongleChanged);
    // Both ends are this page, so the slot runs directly inside the emit, before the download's
    // finished handler returns.
    connect(this, &FirmwareUpgrades::sg_downLoadOver, this, &FirmwareUpgrades::downLoadOver);
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(DefaultStartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &FirmwareUpgrades::updateFirmware);
}

FirmwareUpgrades::~FirmwareUpgrades()
{
    // The flash of a running upgrade is not cut off: the dongle would be left half written.
    if (m_ota.isRunning())
        LOG_LINE(QStringLiteral("firmware upgrade still running: waiting for its end"));
    // Blocks until runOta has returned, since the worker uses this object and the module instance.
    // The worker only queues its calls to the page and never waits for an answer, so it can finish
    // while this thread is blocked; calls still queued are dropped with the object.
    m_ota.waitForFinished();
}

void FirmwareUpgrades::build()
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("upgradesImage"));
    m_image->setFixedSize(128, 128);
    m_image->setScaledContents(true);
    m_image->setPixmap(QPixmap(QLatin1String(kFirmwareDoing)));
    column->addWidget(m_image, 0, Qt::AlignHCenter);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("upgradesProgress"));
    m_bar->setFixedSize(403, 10);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar{background: rgba(0, 0, 0, 0.12);border: none;border-radius: 5px;}"
                                        "QProgressBar::chunk{background: #086DE6;border-radius: 5px;}"));
    column->addWidget(m_bar, 0, Qt::AlignHCenter);

    m_title = new QLabel(tr("Upgrading firmware..."), this);
    m_title->setObjectName(QStringLiteral("upgradesTitle"));
    m_title->setProperty("class", "t_24_m");
    m_title->setFixedHeight(34);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);

    m_hint = new QLabel(tr("The upgrade may take 1 to 2 minutes. Do not remove Quillor"), this);
    m_hint->setObjectName(QStringLiteral("upgradesHint"));
    m_hint->setProperty("class", "t_14");
    // At least 20 high, wrapping inside the page (16 px from either side) rather than being
    // cut: the upgrading hint is a line of about 915 px.
    m_hint->setMinimumHeight(20);
    m_hint->setWordWrap(true);
    m_hint->setContentsMargins(16, 0, 16, 0);
    m_hint->setAlignment(Qt::AlignCenter);
    column->addWidget(m_hint);

    m_button = new QPushButton(tr("Done"), this);
    m_button->setObjectName(QStringLiteral("upgradesBtn"));
    m_button->setProperty("class", "t_13");
    m_button->setFixedSize(60, 40);
    m_button->setDefault(true);
    m_button->setStyleSheet(QStringLiteral("QPushButton{background: #086DE6;border-radius: 6px;color: #EEEEEE;padding: "
                                           "7px 12px;}QPushButton:hover{background: #4F9AF6;}"));
    m_button->hide();
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch();

    // The same button reads "Done" after a success and "Exit" after a failure; either way it asks
    // for the main device view.
    connect(m_button, &QPushButton::clicked, this,
            [this] { emit onSwitch(QStringLiteral("DEVICE"), QStringLiteral("MAIN")); });
}

// Loads the flashing module and looks up its three functions. A missing path or progress function
// is only logged here, and downLoadOver later turns it into a failed upgrade. Without the create
// function the module is of no use and is unloaded again.
void FirmwareUpgrades::loadDllFunc()
{
    if (m_module.isLoaded())
        return;
    // Only the file in the program's folder, never one the loader would search for.
    const QString path = SystemConfig::appDirPath() + QStringLiteral("/libvorx_ota.so");
    LOG_LINE(QStringLiteral("load micro dll path=") + path);
    m_module.setFileName(path);
    if (!m_module.load()) {
        LOG_LINE(QStringLiteral("load micro dll failed: %1").arg(m_module.errorString()));
        return;
    }
    m_otaAddFilePathFunc = reinterpret_cast<addfilePath_fn>(m_module.resolve(VORX_OTA_ADD_FILE_PATH));
    if (!m_otaAddFilePathFunc)
        LOG_LINE(QStringLiteral("resolve %1 err=%2").arg(QStringLiteral("m_otaAddFilePathFunc"), m_module.errorString()));
    m_otaprogressUpdateFunc = reinterpret_cast<hidOtaProgress_fn>(m_module.resolve(VORX_OTA_PROGRESS));
    if (!m_otaprogressUpdateFunc)
        LOG_LINE(
            QStringLiteral("resolve %1 err=%2").arg(QStringLiteral("m_otaprogressUpdateFunc"), m_module.errorString()));
    m_createMicroInst = reinterpret_cast<vorxOta_createInst_fn>(m_module.resolve(VORX_OTA_CREATE_INST));
    if (!m_createMicroInst) {
        LOG_LINE(QStringLiteral("resolve %1 err=%2").arg(QStringLiteral("createMicroInst"), m_module.errorString()));
        // These pointers lead into the library, so they are cleared before it is unloaded;
        // downLoadOver then finds them null instead of calling code that is gone.
        m_otaAddFilePathFunc = nullptr;
        m_otaprogressUpdateFunc = nullptr;
        m_module.unload();
    }
}

// Entry point for an upgrade. While one is running, a further call only shows the page again, so
// two attempts never share the stage, the download or the module instance.
void FirmwareUpgrades::load()
{
    if (isRunning()) {
        LOG_LINE(QStringLiteral("firmware upgrade already running: nothing new started"));
        show();
        return;
    }
    show();
    updatePanel(Upgrading);
    VorxSetting *settings = VorxSetting::instance();
    const QString key = QLatin1String(SettingKeys::UpdateProgressFromHeadDisconnected);
    // The setting asks for one delayed start. It is cleared before the timer runs, so the next
    // attempt starts at once unless the setting is made again.
    if (settings->getCommonValue(key) == QLatin1String("1")) {
        settings->setCommonValue(key, QString());
        m_stage = Stage::Waiting;
        m_startTimer.start();
    } else {
        updateFirmware();
    }
}

// Reached directly from load or from the start timer. The stage is set before the checks, so that
// a removal during the download is recognised; each refusal goes through fail, which sets it back
// to idle.
void FirmwareUpgrades::updateFirmware()
{
    m_stage = Stage::Downloading;
    // A first-generation dongle takes no firmware of this kind: nothing is fetched.
    if (!VorxManager::instance()->isVorx2()) {
        fail(QStringLiteral("firmware upgrade refused: the dongle is not second-generation"));
        return;
    }
    const QString stored = VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupCommon),
                                                             QLatin1String(SettingKeys::UpdateProgressDownLoadUrl));
    // Text that is not a JSON object yields an empty object here rather than an error, which
    // leaves the verdict to the expectation check below.
    const QJsonObject announcement = QJsonDocument::fromJson(stored.toUtf8()).object();
    const QString url = announcement.value(QStringLiteral("url")).toString();
    CheckedDownload::Expectation expectation;
    QString refusal;
    // What the download will be checked against must be readable before anything is fetched; if it
    // is not, no download object is created.
    if (!CheckedDownload::Expectation::fromJson(announcement, &expectation, &refusal)) {
        fail(QStringLiteral("download err: ") + refusal);
        return;
    }
    m_download = new CheckedDownload(url, QLatin1String(FirmwareFolder), QLatin1String(FirmwareName), this);
    m_download->setExpectation(expectation);
    m_download->setStallTimeoutMs(m_downloadStallMs);
    connect(m_download, &CheckedDownload::progress, this, [](qint64 received, qint64 total) {
        DEBUG_LINE(QStringLiteral("firmware download %1 of %2 bytes").arg(received).arg(total));
    });
    connect(m_download, &CheckedDownload::finished, this, [this](const QString &path) {
        LOG_LINE(QStringLiteral("download finished: ") + path);
        // Deferred deletion, because the download is still emitting this signal and must outlive
        // the handler.
        m_download->deleteLater();
        // The path must be stored before the signal goes out, since downLoadOver reads it during
        // the emit.
        m_firmwarePath = path;
        emit sg_downLoadOver();
    });
    connect(m_download, &CheckedDownload::failed, this, [this](const QString &reason) {
        m_download->deleteLater();
        fail(QStringLiteral("download err: ") + reason);
    });
    m_download->start();
}

// Hands the downloaded file to the module and starts the flash. The instance and both functions
// are checked first, and the module must accept the path; any failure ends the attempt before the
// dongle is written.
void FirmwareUpgrades::downLoadOver()
{
    const QByteArray path = m_firmwarePath.toLocal8Bit();
    LOG_LINE(QStringLiteral("otaAddFilePath ") + QString::fromLocal8Bit(path));
    if (!m_instance || !m_otaAddFilePathFunc || !m_otaprogressUpdateFunc) {
        fail(QStringLiteral("firmware module missing"));
        return;
    }
    if (!m_otaAddFilePathFunc(m_instance, path.constData())) {
        fail(QStringLiteral("firmware file refused by the module"));
        return;
    }
    // From here on a removal no longer ends the attempt, as onDongleChanged stops only the waiting
    // and downloading stages. The future is kept so that the destructor can wait for the flash.
    m_stage = Stage::Flashing;
    m_ota = QtConcurrent::run(QThreadPool::globalInstance(), [this] { runOta(); });
}

// Runs on a pool thread and stays in the module's function until it returns. Only then is the last
// percentage read and the end queued; reports made on this thread were queued earlier and are
// handled first, so a final 100 shows the success panel before onOtaEnded runs.
void FirmwareUpgrades::runOta()
{
    m_otaprogressUpdateFunc(m_instance, &firmwareUpgradesProgress, this);
    const int last = m_progress.load();
    QMetaObject::invokeMethod(this, [this, last] { onOtaEnded(last); }, Qt::QueuedConnection);
}

// Keeps the value for runOta, which needs it off the page's thread, and queues the display
// separately.
void FirmwareUpgrades::otaProgressUpdate(int percentage)
{
    m_progress.store(percentage);
    QMetaObject::invokeMethod(this, [this, percentage] { showProgress(percentage); }, Qt::QueuedConnection);
}

void FirmwareUpgrades::showProgress(int percentage)
{
    LOG_LINE(QStringLiteral("ota progress %1").arg(percentage));
    // For example, 6 leaves the bar at 0, 7 shows 7, and 120 is held at 100.
    const int value = percentage < kFirmwareFirstShownPercent ? 0 : qMin(percentage, 100);
    m_bar->setValue(value);
    if (percentage >= 100)
        updatePanel(Done);
}

// A run that ended at 60 becomes a failure, while one that reached 100 already has its success
// panel from showProgress. If the dongle was pulled out, the removal panel stays, because its hint
// names the actual cause.
void FirmwareUpgrades::onOtaEnded(int lastPercentage)
{
    m_stage = Stage::Idle;
    LOG_LINE(QStringLiteral("firmware upgrade ended at %1").arg(lastPercentage));
    // The module has no failure result: an end short of 100 is a failed upgrade.
    if (lastPercentage < 100 && m_panel != Removed)
        updatePanel(Failed);
}

// Ends an attempt that stops before the flash begins. The reason goes to the log only; the user
// sees the general failure text.
void FirmwareUpgrades::fail(const QString &reason)
{
    LOG_LINE(reason);
    m_stage = Stage::Idle;
    updatePanel(Failed);
}

// Abandons an attempt in its waiting or downloading stage without changing the panel; the caller
// chooses what to show.
void FirmwareUpgrades::endAttempt()
{
    m_startTimer.stop();
    if (m_download) {
        // Disconnecting first ensures that nothing the download emits while being destroyed can
        // reach fail or start the flash.
        m_download->disconnect(this);
        delete m_download; // drops its request
    }
    m_stage = Stage::Idle;
}

// Receives every property change of the dongle and acts only on a status of unplugged. During a
// flash the worker is left to run and only the panel changes; onOtaEnded resets the stage later.
void FirmwareUpgrades::onDongleChanged(int propertyID, QVariant, QVariant newValue)
{
    if (propertyID != EquipmentNamespace::STATUS || newValue.toInt() != EquipmentNamespace::PLUGOUT)
        return;
    // A dongle that left before the flash takes none later, even if it comes back.
    if (m_stage == Stage::Waiting || m_stage == Stage::Downloading) {
        LOG_LINE(QStringLiteral("dongle removed before the flash: upgrade attempt ended"));
        endAttempt();
    }
    // Pulling the dongle out after a finished upgrade is normal, so the success panel stays. A
    // failure panel, in contrast, is replaced by the removal hint.
    if (m_panel != Done)
        updatePanel(Removed);
}

void FirmwareUpgrades::updatePanel(int type)
{
    m_panel = type;
    switch (type) {
    case Upgrading:
        m_image->setPixmap(QPixmap(QLatin1String(kFirmwareDoing)));
        m_title->setText(tr("Upgrading firmware..."));
        m_hint->setText(tr("The upgrade may take 1 to 2 minutes. If the progress bar does not change for over 30 "
                           "seconds, remove Quillor and insert it again."));
        m_button->setText(tr("Done"));
        m_button->hide();
        // Without this reset, a 100 left from an earlier upgrade would make a new run that reports
        // no progress look complete to onOtaEnded.
        m_progress.store(0);
        m_bar->setValue(0);
        m_bar->show();
        activateWindow();
        break;
    case Done:
        m_image->setPixmap(QPixmap(QLatin1String(kFirmwareOk)));
        m_title->setText(tr("Firmware upgraded"));
        m_hint->setText(tr("Quillor firmware upgraded to the latest version"));
        m_button->setText(tr("Done"));
        m_button->show();
        m_bar->hide();
        break;
    // Both outcomes share picture, title and button and differ only in the hint.
    case Failed:
    case Removed:
        m_image->setPixmap(QPixmap(QLatin1String(kFirmwareErr)));
        m_title->setText(tr("Firmware upgrade failed"));
        m_hint->setText(type == Failed
                                ? tr("Some issues occur. Remove Quillor and insert it again before retrying the upgrade")
                                : tr("Quillor removed. Insert it again and then try the upgrade"));
        m_button->setText(tr("Exit"));
        m_button->show();
        m_bar->hide();
        break;
    default:
        break;
    }
}
