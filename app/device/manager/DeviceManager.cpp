/*
 * Takes the dongle from arrival through enumeration and opening to its first command, and tears
 * the state down after a removal. Arrival states enter at onDeviceChanged, and the HID library's
 * results come back as signals that move m_status on: 1 after enumeration, 2 after opening, when
 * the dongle's address is requested. Commands are framed by m_commands and pass through sendMsg,
 * which drops them while m_status is 0. Earbud queries take their frame type from m_connectDevice,
 * so they depend on that record being there.
 */
#include "device/manager/DeviceManager.h"

#include "core/log/LogLine.h"
#include "core/util/Singleton.h"
#include "device/beans/dongle/VorxBindDeviceTypeBean.h"
#include "device/beans/headset/HeadsetPairListDisconnectBean.h"
#include "device/monitor/DeviceMonitorWidget.h"
#include "device/protocol/CommandIdNamespace.h"
#include "device/protocol/CommandManager.h"
#include "device/record/ConnectDeviceCache.h"
#include "device/record/VorxInfo.h"
#include "platform/udev/DongleUsbIds.h"

#include "Vorx_hid.h"

using namespace CommandIdNamespace;

namespace {

// A USB id as the HID link takes it: four upper-case hexadecimal digits.
QString deviceManagerUsbId(unsigned short id)
{
    // Padding keeps the width fixed: 0x1AB becomes 01AB, not 1AB.
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

DeviceManager::DeviceManager(QObject *parent)
    : QObject(parent)
    , m_vendorId(deviceManagerUsbId(DongleUsbIds::VendorId))
    , m_productId(deviceManagerUsbId(DongleUsbIds::ProductId))
{
    LOG_LINE(QStringLiteral("ctor"));
    // These three get no parent, so the destructor has to delete them itself.
    m_hid = new Vorx_hid;
    m_commands = new CommandManager;
    m_monitor = new DeviceMonitorWidget;
    connect(m_hid, &Vorx_hid::sg_receiveInfos, this, &DeviceManager::onHidResult);
    connect(m_hid, &Vorx_hid::sg_enumDevices, this, &DeviceManager::onEnumDevices);
    connect(m_hid, &Vorx_hid::sg_openDevice, this, &DeviceManager::onOpenDevice);
    connect(m_monitor, &DeviceMonitorWidget::sg_deviceChanged, this, &DeviceManager::onDeviceChanged);
    // The signal is wired back to its own object: when the look-up code emits it, onQueryHeadset
    // runs as the fallback, and outside listeners can still hear it.
    connect(this, &DeviceManager::vorxBindDeviceHeadsetQuery, this, &DeviceManager::onQueryHeadset);
}

DeviceManager::~DeviceManager()
{
    // Without arguments this cuts the connections of the signals this object emits, so listeners
    // hear nothing of the teardown. Connections coming from m_hid and m_monitor end when those are
    // deleted.
    disconnect();
    LOG_LINE(QStringLiteral("start"));
    delete m_hid;
    m_hid = nullptr;
    delete m_commands;
    m_commands = nullptr;
    delete m_vorxInfo;
    m_vorxInfo = nullptr;
    delete m_connectDevice;
    m_connectDevice = nullptr;
    delete m_monitor;
    m_monitor = nullptr;
    clearBindDeviceList();
    clearHeadsetPairList();
    LOG_LINE(QStringLiteral("end"));
}

DeviceManager *DeviceManager::instance()
{
    return Singleton<DeviceManager>::instance();
}

// Returns copies, because clearBindDeviceList deletes the entries and a caller must not be left
// with pointers to them. headsetPairList does the same.
QList<VorxBindDeviceListBean> DeviceManager::bindDeviceList() const
{
    QList<VorxBindDeviceListBean> entries;
    for (const VorxBindDeviceListBean *entry : m_bindDeviceList)
        entries.append(*entry);
    return entries;
}

QList<HeadsetPairListBean> DeviceManager::headsetPairList() const
{
    QList<HeadsetPairListBean> entries;
    for (const HeadsetPairListBean *entry : m_headsetPairList)
        entries.append(*entry);
    return entries;
}

void DeviceManager::setAudioSink(DeviceAudioSink *sink)
{
    m_audioSink = sink;
}

void DeviceManager::onDeviceChanged(int state)
{
    LOG_LINE(QStringLiteral("%1 -> %2, ds: %3").arg(m_lastDeviceState).arg(state).arg(m_status));
    // The stored state starts at -1, so a first report of 0 or 1 gets through.
    if (state == m_lastDeviceState) {
        LOG_LINE(QStringLiteral("state is same, return"));
        return;
    }
    m_lastDeviceState = state;
    if (state == 0) {
        // One signal answers two questions, so the handler is swapped before asking. After a
        // removal, "found" means the dongle is still there and must not lead to OpenDevice as it
        // does in onEnumDevices.
        disconnect(m_hid, &Vorx_hid::sg_enumDevices, this, &DeviceManager::onEnumDevices);
        connect(m_hid, &Vorx_hid::sg_enumDevices, this, &DeviceManager::onEnumDevicesReset, Qt::UniqueConnection);
        m_hid->EnumDevices(m_vendorId, m_productId);
    } else if (state == 1) {
        // An identified dongle is not reopened, though the new state has already been stored
        // above.
        if (m_status == 3)
            return;
        // The library reopens in the background; the open result sets the status and asks
        // for the address, so a failed reopen leaves the status as it was.
        const int result = m_hid->ResetDevice(m_vendorId, m_productId, QString());
        LOG_LINE(QStringLiteral("ResetDevice: %1").arg(result));
    }
}

void DeviceManager::onEnumDevices(bool found)
{
    if (!found) {
        LOG_LINE(QStringLiteral("enum fail"));
        return;
    }
    LOG_LINE(QStringLiteral("enum succ"));
    m_status = 1;
    m_hid->OpenDevice(m_vendorId, m_productId, QString());
}

void DeviceManager::onEnumDevicesReset(bool found)
{
    // A dongle that is still found keeps its status, records and lists; only the other branch
    // tears down.
    if (found) {
        LOG_LINE(QStringLiteral("enum succ"));
    } else {
        LOG_LINE(QStringLiteral("enum fail"));
        m_hid->CloseDevice();
        reset();
        dropRecordsAndLists();
        // Emitted last, so that listeners asking for vorxInfo or connectDevice already get null
        // and find both lists empty.
        emit vorxPullingOut();
    }
    // Runs on both outcomes, so that the next enumeration leads to an open again. UniqueConnection
    // keeps a repeated swap from stacking handlers.
    connect(m_hid, &Vorx_hid::sg_enumDevices, this, &DeviceManager::onEnumDevices, Qt::UniqueConnection);
    disconnect(m_hid, &Vorx_hid::sg_enumDevices, this, &DeviceManager::onEnumDevicesReset);
}

void DeviceManager::onOpenDevice(bool ok)
{
    if (!ok) {
        LOG_LINE(QStringLiteral("open fail"));
        // Forgets the arrival, so that the next report of 1 is not dismissed as unchanged and
        // reaches ResetDevice.
        m_lastDeviceState = 0;
        return;
    }
    LOG_LINE(QStringLiteral("open succ"));
    // Must come before the request: after a teardown m_status can be 0, and sendMsg would drop the
    // frame.
    m_status = 2;
    sendDongle(CID_DONGLE_MAC);
}

void DeviceManager::reset()
{
    // With m_isVorx2 set, status falls to 1, for example from 6, so sendMsg still passes frames,
    // and the recording, call and music flags survive. Otherwise it falls to 0, which shuts
    // sendMsg.
    if (m_isVorx2) {
        m_status = 1;
        m_sppConnected = false;
        m_sppError = false;
        LOG_LINE(QStringLiteral("vorx2 reset data"));
        return;
    }
    m_status = 0;
    m_sppConnected = false;
    m_sppError = false;
    m_ownEarbudsFound = false;
    m_recording = false;
    m_inCall = false;
    m_musicPlaying = false;
    m_musicRegisterRequested = false;
    LOG_LINE(QStringLiteral("vorx1 reset data"));
}

void DeviceManager::sendMsg(QByteArray frame)
{
    if (m_status == 0) {
        LOG_LINE(QStringLiteral("device out, return"));
        return;
    }
    m_hid->SendMsg(frame);
}

void DeviceManager::setBindDeviceType(int type)
{
    // The frame is built before sendDongle returns, so the bean can live on the stack.
    VorxBindDeviceTypeBean bean(type);
    sendDongle(CID_DONGLE_DEVICE_TYPE, {&bean});
}

void DeviceManager::getHeadsetInfo()
{
    LOG_LINE(QStringLiteral("getHeadsetInfo"));
    sendHeadset(frameType(), CID_HEADSET_INFO_GET);
}

void DeviceManager::getHeadsetSn()
{
    LOG_LINE(QStringLiteral("getHeadsetSn"));
    sendHeadset(frameType(), CID_HEADSET_SN_GET);
}

void DeviceManager::getHeadsetVersion()
{
    LOG_LINE(QStringLiteral("getHeadsetVersion"));
    sendHeadset(frameType(), CID_HEADSET_VERSION_GET);
}

void DeviceManager::getHeadsetMute()
{
    LOG_LINE(QStringLiteral("getHeadsetMute"));
    sendHeadset(frameType(), CID_HEADSET_MUTE_GET);
}

void DeviceManager::getHeadsetGameMode()
{
    LOG_LINE(QStringLiteral("getHeadsetGameMode"));
    sendHeadset(frameType(), CID_HEADSET_GAME_MODE_GET);
}

void DeviceManager::getHeadsetDenoise()
{
    LOG_LINE(QStringLiteral("getHeadsetDenoise"));
    // Sent for frame type 3 only; without an earbud record nothing is asked.
    if (m_connectDevice && m_connectDevice->headsetFrameType() == 3)
        sendHeadset(3, CID_HEADSET_DENOISE_MODE_GET);
}

void DeviceManager::getHeadsetPairList()
{
    const int type = frameType();
    LOG_LINE(QStringLiteral("getHeadsetPairList %1").arg(type));
    // Old rows go even when no request follows: with type 0 or 1 the list just stays empty.
    clearHeadsetPairList();
    if (type > 1)
        sendHeadset(type, CID_HEADSET_PAIR_LIST);
}

void DeviceManager::disconnectHeadsetPair(QByteArray rawMac)
{
    LOG_LINE(QStringLiteral("disconnectHeadsetPair %1").arg(QString::fromLatin1(rawMac.toHex())));
    // The rows are out of date once a device is dropped, so the list must be requested again
    // afterwards.
    clearHeadsetPairList();
    HeadsetPairListDisconnectBean bean(rawMac);
    sendHeadset(frameType(), CID_HEADSET_PAIR_LIST_OP, {&bean});
}

void DeviceManager::sendDongle(int cmd, QList<AttrBean *> beans)
{
    sendMsg(m_commands->send(cmd, beans));
}

void DeviceManager::sendHeadset(int frameType, int cmd, QList<AttrBean *> beans)
{
    // Frame type 0 gives an empty frame, handed on like any other.
    sendMsg(m_commands->headsetSend(frameType, cmd, beans));
}

int DeviceManager::frameType() const
{
    return m_connectDevice ? m_connectDevice->headsetFrameType() : 0;
}

// Creates the record on first use, unlike vorxInfo, which returns null until then. earbudRecord
// and connectDevice differ in the same way.
VorxInfo *DeviceManager::vorxRecord()
{
    if (!m_vorxInfo)
        m_vorxInfo = new VorxInfo;
    return m_vorxInfo;
}

ConnectDeviceCache *DeviceManager::earbudRecord()
{
    if (!m_connectDevice)
        m_connectDevice = new ConnectDeviceCache;
    return m_connectDevice;
}

void DeviceManager::dropEarbudRecord()
{
    delete m_connectDevice;
    // Null is what other methods read as "no earbuds", so the pointer must not outlive the record.
    m_connectDevice = nullptr;
}

void DeviceManager::dropRecordsAndLists()
{
    delete m_vorxInfo;
    m_vorxInfo = nullptr;
    dropEarbudRecord();
    clearBindDeviceList();
    clearHeadsetPairList();
}

void DeviceManager::clearBindDeviceList()
{
    // qDeleteAll frees the entries but leaves their pointers in the list, so clear has to follow.
    qDeleteAll(m_bindDeviceList);
    m_bindDeviceList.clear();
}

void DeviceManager::clearHeadsetPairList()
{
    qDeleteAll(m_headsetPairList);
    m_headsetPairList.clear();
}
