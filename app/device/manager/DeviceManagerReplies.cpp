/*
 * Turns frames from the dongle into updates of the device records, signals and follow-up requests.
 * onHidResult decodes a frame into beans and branches on the command id; a handler that keeps a
 * bean takes it out of the list first. Identification is a chain in which one reply triggers the
 * next request: address, serial number, version, then the bound-device list and address. List
 * entries that arrive one per frame are gathered in member lists and announced when the end marker
 * comes.
 */
#include "device/manager/DeviceManager.h"

#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "core/toast/ToastSink.h"
#include "device/beans/BeanListGuard.h"
#include "device/beans/dongle/VorxAudioBean.h"
#include "device/beans/dongle/VorxBindDeviceListBean.h"
#include "device/beans/dongle/VorxCallStatusBean.h"
#include "device/beans/dongle/VorxCallStatusSetBean.h"
#include "device/beans/dongle/VorxCaptionsInterruptBean.h"
#include "device/beans/dongle/VorxInquireShortpressBean.h"
#include "device/beans/dongle/VorxLongClickBean.h"
#include "device/beans/dongle/VorxMacBean.h"
#include "device/beans/dongle/VorxMusicRegisterBean.h"
#include "device/beans/dongle/VorxMusicStatusBean.h"
#include "device/beans/dongle/VorxMuteGetBean.h"
#include "device/beans/dongle/VorxReportShortpressBean.h"
#include "device/beans/dongle/VorxSnBean.h"
#include "device/beans/dongle/VorxVersionBean.h"
#include "device/beans/headset/HeadsetDenoiseModeBean.h"
#include "device/beans/headset/HeadsetEQBean.h"
#include "device/beans/headset/HeadsetGameModeBean.h"
#include "device/beans/headset/HeadsetMuteBean.h"
#include "device/beans/headset/HeadsetMuteGetBean.h"
#include "device/beans/headset/HeadsetPowerBean.h"
#include "device/beans/headset/HeadsetVersionBean.h"
#include "device/model/DeviceAudioSink.h"
#include "device/protocol/CommandIdNamespace.h"
#include "device/protocol/CommandManager.h"
#include "device/record/ConnectDeviceCache.h"
#include "device/record/VorxInfo.h"

#include <QTimer>

#include <algorithm>

using namespace CommandIdNamespace;

namespace {

// The delays count from the moment the timers are started, not from one another: after a mute
// answer the pair list is requested at 300 ms, the game mode at 1000 ms and the noise control at
// 2000 ms.
const int BoundMacDelayMs = 300;
const int PairListDelayMs = 300;
const int GameModeDelayMs = 1000;
const int DenoiseDelayMs = 2000;

// An entry that decoded as neither a device nor the end marker (an attribute of another
// kind) is no entry of the list.
template <typename Entry>
bool isDeviceItem(const Entry *entry)
{
    return !entry->isEnd && !entry->rawMac.isEmpty();
}

// Copies a pairing entry into the list of all entries and, when connected, of the connected ones.
void takeCopy(const HeadsetPairListBean &device, QList<HeadsetPairListBean> &all, QList<HeadsetPairListBean> &connected)
{
    // Both lists take copies, so they stay usable after the source entry is deleted. The connected
    // list is a subset of the full one in the same order.
    all.append(device);
    if (device.connected)
        connected.append(device);
}

void setCommon(const char *key, const QString &value)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(key), value);
}

} // namespace

// Handles one frame. A handler gets either the first bean, whose type it checks itself, or the
// whole list when it may keep an entry. A bean that fails its type check leaves the state as it
// was and raises no signal.
void DeviceManager::onHidResult(QByteArray info)
{
    QList<AttrBean *> beans;
    // Set up before receive fills the list, so the early return below is covered too. Whatever is
    // still in the list when the function ends belongs to the guard.
    BeanListGuard guard(beans);
    const int cmd = m_commands->receive(info, beans);
    // The call to first() further down needs a list that is not empty.
    if (beans.isEmpty())
        return;
    // Audio frames are not logged, and no text is built for them. For other commands the texts of
    // the beans are joined into one log line.
    if (cmd != CID_AUDIO) {
        QString described;
        for (AttrBean *bean : qAsConst(beans))
            described += bean->toString();
        LOG_LINE(described);
    }
    AttrBean *bean = beans.first();
    switch (cmd) {
    case CID_DONGLE_MAC:
        onDongleMac(bean);
        break;
    case CID_DONGLE_SN:
        onDongleSn(bean);
        break;
    case CID_DONGLE_VERSION:
        onDongleVersion(bean);
        break;
    case CID_DONGLE_DEVICE_MAC:
    case CID_DONGLE_DEVICE_MAC_C:
        onBindDeviceMac(bean);
        break;
    case CID_DONGLE_DEVICE_SPP:
        onBindDeviceSpp(bean);
        break;
    case CID_DONGLE_DEVICE_LIST:
        onBindDeviceListEntry(beans);
        break;
    case CID_DONGLE_LONG_CLICK:
        if (auto *click = firstBean<VorxLongClickBean>(beans)) {
            // Only value 0 is announced; other values are dropped.
            if (click->value == 0)
                emit vorxLongClick();
        }
        break;
    case CID_CALL_STATUS:
        if (auto *call = firstBean<VorxCallStatusBean>(beans)) {
            // Any value other than 1 counts as no call. The member changes before the signal, so a
            // slot that reads it sees the new state. While a call is on, the dongle is also asked
            // for its mute state, and the answer is handled under CID_MUTE_GET.
            m_inCall = call->value == 1;
            emit vorxBindDeviceCallStatus(m_inCall);
            if (m_inCall)
                sendDongle(CID_MUTE_GET);
        }
        break;
    case CID_AUDIO:
        if (auto *audio = firstBean<VorxAudioBean>(beans)) {
            // Frames are dropped unless a recording runs and a sink is set. The bean has a buffer
            // for each direction, and isMic selects the one that this frame filled.
            if (m_recording && m_audioSink)
                m_audioSink->decode(audio->isMic, audio->isMic ? audio->micAudio : audio->speakerAudio);
        }
        break;
    case CID_CAPTIONS_INTERRUPT:
        if (auto *interrupt = firstBean<VorxCaptionsInterruptBean>(beans))
            emit vorxCaptionsInterruptStatus(interrupt->value);
        break;
    case CID_MUSIC_REGISTER:
        if (auto *music = firstBean<VorxMusicRegisterBean>(beans)) {
            // The reply tells only whether the request succeeded, so whether it was a registration
            // or its removal comes from m_musicRegisterRequested. A removal also clears the
            // playing flag, which would otherwise keep its last value.
            if (music->result) {
                emit vorxMusicRegister(m_musicRegisterRequested);
                if (!m_musicRegisterRequested)
                    m_musicPlaying = false;
            }
        }
        break;
    case CID_MUSIC_STATUS:
        if (auto *music = firstBean<VorxMusicStatusBean>(beans)) {
            emit vorxMusicStatusChange(music->playing);
            m_musicPlaying = music->playing;
        }
        break;
    // Both ids end up here, so a queried state and a changed one take the same path. The signal
    // goes out even when there is no dongle record to update.
    case CID_MUTE_GET:
    case CID_MUTE_RESULT:
        if (auto *mute = firstBean<VorxMuteGetBean>(beans)) {
            if (m_vorxInfo)
                m_vorxInfo->mute = mute->mute;
            emit vorxMuteChange(mute->mute);
        }
        break;
    case CID_CALL_STATUS_SET:
        if (auto *set = firstBean<VorxCallStatusSetBean>(beans)) {
            // On success the requested state becomes the current one. On refusal the signal
            // carries the unchanged m_inCall: if true was requested outside a call and refused,
            // false is sent, so receivers can go back to the real state.
            if (set->result) {
                m_inCall = m_requestedCallStatus;
                emit vorxSetCallStatus(m_requestedCallStatus);
            } else {
                emit vorxSetCallStatus(m_inCall);
            }
        }
        break;
    case CID_INQUIRE_SHORTPRESS:
        if (auto *inquire = firstBean<VorxInquireShortpressBean>(beans))
            emit VorxBindInquireShortPress(inquire->value);
        break;
    case CID_REPORT_SHORTPRESS:
        onReportShortpress(bean);
        break;
    case CID_STOP_BLUETOOTH:
        onHeadsetPairList(beans, true);
        break;
    case CID_HEADSET_INFO:
        if (auto *power = firstBean<HeadsetPowerBean>(beans)) {
            // The signal carries no data, so the record has to be complete before it is emitted.
            // The values are copied because the bean does not outlive this call.
            ConnectDeviceCache *record = earbudRecord();
            record->leftPower = power->leftPower;
            record->leftCharging = power->leftCharging;
            record->rightPower = power->rightPower;
            record->rightCharging = power->rightCharging;
            record->boxPower = power->boxPower;
            record->boxCharging = power->boxCharging;
            record->flagsHigh = power->flagsHigh;
            record->flagsMid = power->flagsMid;
            record->flagsLow = power->flagsLow;
            emit vorxBindDeviceInfo();
        }
        break;
    case CID_HEADSET_VERSION_GET_RESULT:
        if (auto *version = firstBean<HeadsetVersionBean>(beans)) {
            ConnectDeviceCache *record = earbudRecord();
            record->leftVersion = version->leftVersion;
            record->rightVersion = version->rightVersion;
            record->boxVersion = version->boxVersion;
            emit vorxBindDeviceVersion();
        }
        break;
    case CID_HEADSET_MUTE_GET_RESULT:
        onHeadsetMuteAnswer(bean);
        break;
    case CID_HEADSET_MUTE_CALLBACK:
        if (auto *mute = firstBean<HeadsetMuteBean>(beans)) {
            if (m_connectDevice)
                m_connectDevice->mute = mute->mute;
            emit vorxBindDeviceMuteChange(mute->mute);
        }
        break;
    case CID_HEADSET_PAIR_LIST_RESULT:
        onHeadsetPairList(beans, false);
        break;
    case CID_HEADSET_GAME_MODE_SET_RESULT:
    case CID_HEADSET_GAME_MODE_GET_RESULT:
        if (auto *game = firstBean<HeadsetGameModeBean>(beans))
            emit vorxBindDeviceGame(game->gameMode);
        break;
    case CID_HEADSET_DENOISE_MODE_SET_RESULT:
    case CID_HEADSET_DENOISE_MODE_GET_RESULT:
        // These answers serve as acknowledgements: the mode sent is the one already held in
        // m_denoiseMode. In this switch, only CID_HEADSET_DENOISE_MODE_BACK takes a mode from a
        // bean.
        emit vorxBindDeviceDenoise(m_denoiseMode);
        break;
    case CID_HEADSET_DENOISE_MODE_BACK:
        if (auto *denoise = firstBean<HeadsetDenoiseModeBean>(beans)) {
            m_denoiseMode = denoise->denoiseMode;
            emit vorxBindDeviceDenoise(m_denoiseMode);
        }
        break;
    case CID_HEADSET_EQ_SET_RESULT:
    case CID_HEADSET_EQ_GET_RESULT:
        if (auto *eq = firstBean<HeadsetEQBean>(beans)) {
            // Without connected earbuds the ear type is 0. Only the low 16 bits of the value are
            // kept and read as signed, so 0xFFFF is sent as -1.
            const int earType = m_connectDevice ? m_connectDevice->headsetEarType() : 0;
            emit vorxBindDeviceEQ(earType, static_cast<qint16>(eq->eq & 0xFFFF));
        }
        break;
    case CID_HEADSET_TOUCH_GET_RESULT:
        emit vorxBindDeviceTouch();
        break;
    default:
        break;
    }
}

// First step of the identification. If the bean has another type, the method returns without
// sending the next request and the chain stops; the two steps after it behave the same way.
void DeviceManager::onDongleMac(AttrBean *bean)
{
    auto *mac = dynamic_cast<VorxMacBean *>(bean);
    if (!mac)
        return;
    vorxRecord()->mac = mac->mac;
    setCommon(SettingKeys::VorxLastMac, mac->mac);
    sendDongle(CID_DONGLE_SN);
}

void DeviceManager::onDongleSn(AttrBean *bean)
{
    auto *sn = dynamic_cast<VorxSnBean *>(bean);
    if (!sn)
        return;
    vorxRecord()->sn = sn->sn;
    setCommon(SettingKeys::VorxLastSn, sn->sn);
    // The flag is worked out anew for each serial number, but the signal is sent only when the
    // prefix matches; receivers are not told about a dongle without it.
    m_isVorx2 = sn->sn.startsWith(QLatin1String("W12"));
    if (m_isVorx2) {
        DEBUG_LINE(QStringLiteral("this is vorx2"));
        emit VorxUsingVorx2(true);
    }
    sendDongle(CID_DONGLE_VERSION);
}

void DeviceManager::onDongleVersion(AttrBean *bean)
{
    auto *version = dynamic_cast<VorxVersionBean *>(bean);
    if (!version)
        return;
    vorxRecord()->version = version->version;
    setCommon(SettingKeys::VorxLastVersion, version->version);
    identify();
}

void DeviceManager::identify()
{
    // Status 6 is left as it is; any other status becomes 3.
    if (m_status != 6)
        m_status = 3;
    // Must come before the request, because the entries of the answer are appended to this list
    // and would otherwise join those of an earlier query.
    clearBindDeviceList();
    sendDongle(CID_DONGLE_DEVICE_LIST);
    // Passing this as the context object cancels the call if the manager is destroyed within the
    // 300 ms.
    QTimer::singleShot(BoundMacDelayMs, Qt::PreciseTimer, this, [this] { sendDongle(CID_DONGLE_DEVICE_MAC); });
}

// Takes one bean per call: a device is stored, the end marker sorts and announces the list, and
// anything else is ignored without closing the list.
void DeviceManager::onBindDeviceListEntry(QList<AttrBean *> &beans)
{
    auto *entry = firstBean<VorxBindDeviceListBean>(beans);
    if (!entry)
        return;
    if (isDeviceItem(entry)) {
        // The list keeps the entry; the guard must not delete it.
        beans.removeFirst();
        m_bindDeviceList.append(entry);
        return;
    }
    if (!entry->isEnd)
        return;
    // Moves connected devices to the front and otherwise keeps the order of arrival: A off, B on,
    // C off, D on becomes B, D, A, C.
    std::stable_partition(m_bindDeviceList.begin(), m_bindDeviceList.end(),
                          [](const VorxBindDeviceListBean *device) { return device->connected; });
    emit vorxBindDeviceList();
}

void DeviceManager::onReportShortpress(AttrBean *bean)
{
    auto *press = dynamic_cast<VorxReportShortpressBean *>(bean);
    if (!press)
        return;
    // Values outside 1 to 4 show nothing.
    switch (press->value) {
    case 1:
        ToastSink::show(1, tr("Enable/Disable microphone"));
        break;
    case 2:
        ToastSink::show(1, tr("Mark"));
        break;
    case 3:
        ToastSink::show(1, QString());
        break;
    case 4:
        LOG_LINE(QStringLiteral("this is close listen"));
        ToastSink::show(1, QString());
        break;
    default:
        break;
    }
}

// Besides storing the mute state, this answer starts the loading of the other earbud data: the
// general information at once, the rest by timers, so that the queries do not all go out together.
void DeviceManager::onHeadsetMuteAnswer(AttrBean *bean)
{
    auto *mute = dynamic_cast<HeadsetMuteGetBean *>(bean);
    if (!mute)
        return;
    if (m_connectDevice)
        m_connectDevice->mute = mute->mute;
    emit vorxBindDeviceMuteChange(mute->mute);
    getHeadsetInfo();
    QTimer::singleShot(PairListDelayMs, Qt::PreciseTimer, this, [this] { getHeadsetPairList(); });
    QTimer::singleShot(GameModeDelayMs, Qt::PreciseTimer, this, [this] { getHeadsetGameMode(); });
    // Whether the earbuds take the noise-control query is decided when the timer fires.
    QTimer::singleShot(DenoiseDelayMs, Qt::CoarseTimer, this, [this] {
        // The earbuds may have disconnected during the two seconds, hence the null test. Only
        // frame type 3 is queried.
        if (m_connectDevice && m_connectDevice->headsetFrameType() == 3)
            getHeadsetDenoise();
    });
}

// Accepts two shapes of answer. A frame with a single bean is one step of a list sent piece by
// piece, collected in m_headsetPairList until the end marker. A frame with several beans is a
// complete list, processed at once without touching that member.
void DeviceManager::onHeadsetPairList(QList<AttrBean *> &beans, bool stopBroadcast)
{
    if (beans.size() == 1) {
        auto *entry = firstBean<HeadsetPairListBean>(beans);
        if (!entry)
            return;
        if (isDeviceItem(entry)) {
            // m_headsetPairList keeps the pointer from here on, so the entry has to leave the
            // guarded list or it would be deleted at the end of onHidResult.
            beans.removeFirst();
            m_headsetPairList.append(entry);
            return;
        }
        if (!entry->isEnd)
            return;
        QList<HeadsetPairListBean> all;
        QList<HeadsetPairListBean> connected;
        for (const HeadsetPairListBean *device : qAsConst(m_headsetPairList))
            takeCopy(*device, all, connected);
        emit vorxBindDevicePairList(all);
        if (!stopBroadcast)
            disconnectSurplus(connected);
        return;
    }
    QList<HeadsetPairListBean> all;
    QList<HeadsetPairListBean> connected;
    for (AttrBean *bean : qAsConst(beans)) {
        auto *device = dynamic_cast<HeadsetPairListBean *>(bean);
        if (device && isDeviceItem(device))
            takeCopy(*device, all, connected);
    }
    // The reply to CID_STOP_BLUETOOTH has its own signal and returns before any connection is cut.
    if (stopBroadcast) {
        emit vorxBindQueryBlueTooth(all);
        return;
    }
    emit vorxBindDevicePairList(all);
    disconnectSurplus(connected);
}

void DeviceManager::disconnectSurplus(const QList<HeadsetPairListBean> &connected)
{
    // The earbuds keep only their connection to the dongle. Each disconnect empties the
    // pair list, so the walk goes over copies.
    if (connected.size() <= 1 || !m_vorxInfo)
        return;
    // With the dongle and a phone connected, the phone is cut off; a single connection is left
    // alone even if it is not the dongle. The comparison is exact, so both addresses need the same
    // spelling, including letter case.
    const QString dongle = m_vorxInfo->mac;
    for (const HeadsetPairListBean &device : connected) {
        if (device.mac != dongle)
            disconnectHeadsetPair(device.rawMac);
    }
}
