/*
 * Runs the dongle link as a chain of events. The result of opening the HID device sets the model's
 * status, the model announces the change, and the handlers here respond with the next command;
 * input reports go to the model's parser. A failed open is retried on a timer while the dongle may
 * still be there. Commands pass through send and sendHid, which drops them below OPENED. The
 * constructor only wires things up; init() starts the monitors and the first open.
 */
#include "device/controller/VorxManager.h"

#include "Vorx_hid.h"
#include "cloud/http/HttpService.h"
#include "core/log/LogLine.h"
#include "core/util/SharedInstance.h"
#include "device/audio/AudioIOMonitor.h"
#include "device/audio/MediaPlayer.h"
#include "device/controller/DeviceParamSource.h"
#include "device/equipment/EnumText.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "device/protocol/CommandIdNamespace.h"
#include "device/protocol/HeadsetFamilyProvider.h"
#include "platform/udev/DongleUsbIds.h"

#include <QCoreApplication>

#include <utility>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

namespace {

QString cidKey(int cm)
{
    return enumToString<CIDENUM>(cm);
}

// A USB id as the HID link takes it: four upper-case hexadecimal digits.
QString usbIdText(unsigned short id)
{
    // Pads to four digits, so 0x1a becomes 001A; arg() writes lower-case hexadecimal, hence
    // toUpper().
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

SharedInstance<VorxManager> g_instance;

void deleteInstance()
{
    g_instance.destroy();
}

} // namespace

VorxManager *VorxManager::instance()
{
    return g_instance.get([] {
        auto *manager = new VorxManager();
        // Its hidden widget, sound-server and HID threads need the application object: the
        // controller goes with it, after everything that runs once the event loop returned.
        qAddPostRoutine(&deleteInstance);
        return manager;
    });
}

bool VorxManager::hasInstance()
{
    return g_instance.exists();
}

void VorxManager::destroyInstance()
{
    deleteInstance();
}

QString VorxManager::usbVendorId()
{
    static const QString id = usbIdText(DongleUsbIds::VendorId);
    return id;
}

QString VorxManager::usbProductId()
{
    static const QString id = usbIdText(DongleUsbIds::ProductId);
    return id;
}

VorxManager::VorxManager(QObject *parent)
    : QObject(parent)
{
    m_hid = std::make_unique<Vorx_hid>();
    connect(m_hid.get(), &Vorx_hid::sg_openDevice, this, &VorxManager::onOpenDevice);
    connect(m_hid.get(), &Vorx_hid::sg_openFailed, this, &VorxManager::onOpenFailed);
    connect(m_hid.get(), &Vorx_hid::sg_receiveInfos, this, &VorxManager::onHidResult);
    // The reader hands a stream over in batches: at a recording's end, what it read is parsed
    // while the audio still counts.
    m_vorxModel.setBeforeAudioEnds([this] { m_hid->FlushReports(); });
    m_deviceMonitor = std::make_unique<DeviceMonitorWidget>();
    connect(m_deviceMonitor.get(), &DeviceMonitorWidget::sg_deviceChanged, this, &VorxManager::onDeviceChanged);
    connect(&m_vorxModel, &EquipmentModel::notifyPropertyIDChanged, this, &VorxManager::onPropertyIDChanged);
    connect(m_vorxModel.connectDevice(), &EquipmentModel::notifyPropertyIDChanged, this,
            &VorxManager::onConnectDevicePropertyIDChanged);
    m_audioMonitor = new AudioIOMonitor(this);
    connect(m_audioMonitor, &AudioIOMonitor::sg_inputDevice, this, &VorxManager::onInputDevice);
    connect(m_audioMonitor, &AudioIOMonitor::sg_outputDevice, this, &VorxManager::onOutputDevice);
    m_mediaPlayer = std::make_unique<MediaPlayer>();

    m_reopenTimer.setSingleShot(true);
    m_reopenTimer.setInterval(ReopenIntervalMs);
    m_reopenTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_reopenTimer, &QTimer::timeout, this, &VorxManager::openHid);

    // What the landed frame and request layers wait for from the device link.
    HeadsetModel *earbuds = m_vorxModel.connectDevice();
    // The source holds a plain pointer into m_vorxModel, so the destructor must take it out before
    // the model goes.
    HeadsetFamilyProvider::setSource([earbuds] { return earbuds->deviceType(); });
    m_paramSource = std::make_unique<DeviceParamSource>(&m_vorxModel);
    HttpService::setBaseParamSource(m_paramSource.get());
}

VorxManager::~VorxManager()
{
    // Another source may have been installed since; only our own is withdrawn.
    if (HttpService::baseParamSource() == m_paramSource.get())
        HttpService::setBaseParamSource(nullptr);
    HeadsetFamilyProvider::setSource({});
    m_reopenTimer.stop();
    // The callback uses m_hid, so it is removed before m_hid is reset.
    m_vorxModel.setBeforeAudioEnds({});
    // The sound server's thread and the HID threads stop before the model they report to goes.
    delete m_audioMonitor;
    m_audioMonitor = nullptr;
    m_hid.reset();
    m_deviceMonitor.reset();
    m_mediaPlayer.reset();
}

void VorxManager::init()
{
    // A second call would start the monitors again, so the flag makes it do nothing.
    if (m_initialised)
        return;
    m_initialised = true;
    LOG_LINE(QStringLiteral("init"));
    createMonitor();
    openHid();
}

void VorxManager::createMonitor()
{
    m_deviceMonitor->startMonitor(usbVendorId(), usbProductId());
    m_audioMonitor->init();
}

void VorxManager::openHid()
{
    LOG_LINE(QStringLiteral("open hid start"));
    m_hid->OpenDevice(usbVendorId(), usbProductId(), QString());
}

void VorxManager::onOpenFailed(QString path, QString error, bool denied)
{
    // Kept because sg_openDevice carries only success or failure; the details must arrive first to
    // be joined with it.
    m_openFailure = {true, path, error, denied};
}

void VorxManager::onOpenDevice(bool issuccess)
{
    // Taken and reset in one step, so the details of one failure cannot be read as those of a
    // later one.
    const OpenFailure failure = std::exchange(m_openFailure, OpenFailure());
    if (issuccess) {
        LOG_LINE(QStringLiteral("open hid succ"));
        m_loggedFailure.clear();
        m_vorxModel.setOpenDenied(QString());
        // Announcing OPENED stops the retry timer and starts the read-out in onStatusEntered, so
        // the refusal is cleared first.
        m_vorxModel.setStatus(E::OPENED);
        return;
    }
    LOG_LINE(QStringLiteral("open hid fail"));
    if (failure.listed) {
        const QString line = failure.denied
                                 ? QStringLiteral("open hid of %1 refused to this user: %2").arg(failure.path, failure.error)
                                 : QStringLiteral("open hid of %1 failed: %2").arg(failure.path, failure.error);
        // Retries come every three seconds; the same cause is written once, until it changes, the
        // open succeeds or the dongle is not listed.
        if (line != m_loggedFailure) {
            LOG_LINE(line);
            m_loggedFailure = line;
        }
    } else {
        m_loggedFailure.clear();
    }
    m_vorxModel.setOpenDenied(failure.denied ? failure.path : QString());
    // A dongle plugged in before the start has no arrival and stays PLUGOUT: it is tried
    // again as long as the open still finds it.
    if (m_vorxModel.status() == E::PLUGIN || failure.listed)
        m_reopenTimer.start();
}

// State 1 is an arrival and 0 a removal, both passed on as status changes. State 2 only closes the
// link and leaves the status as it is.
void VorxManager::onDeviceChanged(int state)
{
    LOG_LINE(QStringLiteral("state=%1").arg(state));
    switch (state) {
    case 1:
        m_vorxModel.setStatus(E::PLUGIN);
        break;
    case 0:
        // The dongle is gone: no retry, nothing refused (a PLUGOUT status may not change).
        m_reopenTimer.stop();
        m_vorxModel.setOpenDenied(QString());
        m_vorxModel.setStatus(E::PLUGOUT);
        break;
    case 2:
        LOG_LINE(QStringLiteral("device close"));
        m_hid->CloseDevice();
        break;
    default:
        break;
    }
}

void VorxManager::onInputDevice(bool state, QString inputName)
{
    m_vorxModel.setAudioInput(state, inputName);
}

void VorxManager::onOutputDevice(bool state, QString outputName)
{
    m_vorxModel.setAudioOutput(state, outputName);
}

// Drives the read-out: OPENED asks for the MAC, a MAC change for the serial number, that for the
// version, and HW_VERSION for the short-press setting and the device MAC. Each step waits for an
// announcement, so a property that is not announced stops the chain there.
void VorxManager::onPropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    LOG_LINE(QStringLiteral("%1 old=%2 new=%3")
                 .arg(enumToString<E::EquipmentPropertyID>(propertyID), oldValue.toString(), newValue.toString()));
    switch (propertyID) {
    case E::MAC:
        send(CID_DONGLE_SN);
        break;
    case E::SN:
        send(CID_DONGLE_VERSION);
        break;
    case E::HW_VERSION:
        inquireShortPress();
        send(CID_DONGLE_DEVICE_MAC);
        break;
    case E::STATUS:
        onStatusEntered(E::EquipmentStatus(newValue.toInt()));
        break;
    // A call that starts asks for the current mute state; one that ends sends nothing.
    case E::CALL_STATUS:
        if (newValue.toBool())
            send(CID_MUTE_GET);
        break;
    default:
        break;
    }
}

void VorxManager::onStatusEntered(E::EquipmentStatus status)
{
    // PLUGIN keeps the timer, since the dongle still has to be opened; any other status ends the
    // retries.
    if (status != E::PLUGIN)
        m_reopenTimer.stop();
    switch (status) {
    case E::PLUGOUT:
        LOG_LINE(QStringLiteral("device plugout close"));
        m_hid->CloseDevice();
        break;
    case E::PLUGIN:
        LOG_LINE(QStringLiteral("device plugin reset"));
        m_hid->ResetDevice(usbVendorId(), usbProductId(), QString());
        break;
    case E::OPENED:
        send(CID_DONGLE_MAC);
        break;
    case E::SPP_CONNECTED:
        // The five queries go out at 0, 300, 600, 900 and 1200 ms instead of all at once. The
        // later ones do not check the status again here; if the dongle has gone by then, sendHid
        // drops them. Passing this as the context cancels them when the controller is destroyed.
        getHeadsetInfo();
        QTimer::singleShot(EarbudReadOutStepMs, this, &VorxManager::getHeadsetDenoise);
        QTimer::singleShot(2 * EarbudReadOutStepMs, this, &VorxManager::getHeadsetPairList);
        QTimer::singleShot(3 * EarbudReadOutStepMs, this, &VorxManager::getHeadsetSn);
        QTimer::singleShot(4 * EarbudReadOutStepMs, this, &VorxManager::getHeadsetVersion);
        break;
    case E::SPP_NET_ERR:
    case E::SPP_NO_STOCK:
    case E::SPP_CONN_ERR:
        canRecord();
        m_vorxModel.setRecordStatus(E::RS_IDLE, true);
        break;
    default:
        break;
    }
}

// Only a change of type matters here. One above HEADSET_TYPE sends CID_DONGLE_DEVICE_TYPE; an
// undetermined one asks for the broadcast state, but not while the record status is above 0.
// canRecord runs after any type change, its result unused.
void VorxManager::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    LOG_LINE(QStringLiteral("headset %1 old=%2 new=%3")
                 .arg(enumToString<E::EquipmentPropertyID>(propertyID), oldValue.toString(), newValue.toString()));
    if (propertyID != E::DEVICE_TYPE)
        return;
    const int type = newValue.toInt();
    if (type > E::HEADSET_TYPE)
        send(CID_DONGLE_DEVICE_TYPE);
    else if (type == E::UNDETERMINED && m_vorxModel.recordStatus() <= 0)
        queryBroadcastStatus();
    canRecord();
}

void VorxManager::onHidResult(QByteArray info)
{
    // The parser may return a frame to be sent back at once; an empty one means there is nothing
    // to answer.
    const QByteArray frame = m_vorxModel.paraResult(info);
    if (frame.isEmpty())
        return;
    if (m_hid->SendMsg(frame) != 0)
        LOG_LINE(QStringLiteral("hid send err cmd = %1").arg(QString::fromLatin1(frame.toHex(' '))));
}

void VorxManager::send(int cm, const QVariant &para)
{
    sendHid(cm, m_vorxModel.buildCmd(cm, para));
}

void VorxManager::sendHid(int cm, QByteArray array)
{
    // Compares by order, so SPP_CONNECTED must rank no lower than OPENED for the earbud queries to
    // get through. A command refused here is logged and dropped, not queued.
    if (m_vorxModel.status() < E::OPENED) {
        LOG_LINE(QStringLiteral("hid send plugout cm = %1").arg(cidKey(cm)));
        return;
    }
    if (array.isEmpty()) {
        LOG_LINE(QStringLiteral("hid send nothing cm = %1").arg(cidKey(cm)));
        return;
    }
    if (m_hid->SendMsg(array) != 0)
        LOG_LINE(QStringLiteral("hid send err cm = %1").arg(cidKey(cm)));
}
