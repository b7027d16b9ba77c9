/*
 * Applies what the dongle sends: the command manager decodes a report into a command id and a list
 * of beans, and the matching state of the dongle model, or of the earbud model it holds, is
 * updated. Audio leaves by a short path to the sink before any general logging. Ids that the
 * dongle switch doesn't handle go on to the earbud switch, which may return a read-back frame that
 * paraResult passes to its caller. Replies that report only success are completed with the values
 * buildCmd left in members. An interrupted call recording is ended later, by a timer.
 */
#include "device/model/VorxModel.h"

#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/beans/AttrBean.h"
#include "device/beans/BeanListGuard.h"
#include "device/beans/dongle/RecordStartStopBean.h"
#include "device/beans/dongle/VorxAudioBean.h"
#include "device/beans/dongle/VorxBindDeviceListBean.h"
#include "device/beans/dongle/VorxBindDeviceMacBean.h"
#include "device/beans/dongle/VorxBindDeviceSppBean.h"
#include "device/beans/dongle/VorxBroadcastStatusBean.h"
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
#include "device/beans/dongle/VorxSetLightBean.h"
#include "device/beans/dongle/VorxSetShortpressBean.h"
#include "device/beans/dongle/VorxSnBean.h"
#include "device/beans/dongle/VorxVersionBean.h"
#include "device/beans/headset/HeadsetDenoiseModeBean.h"
#include "device/beans/headset/HeadsetEQBean.h"
#include "device/beans/headset/HeadsetGameModeBean.h"
#include "device/beans/headset/HeadsetMuteBean.h"
#include "device/beans/headset/HeadsetMuteGetBean.h"
#include "device/beans/headset/HeadsetPairListBean.h"
#include "device/beans/headset/HeadsetPowerBean.h"
#include "device/beans/headset/HeadsetSettingResultBean.h"
#include "device/beans/headset/HeadsetTouchSettingBean.h"
#include "device/beans/headset/HeadsetTouchTapBean.h"
#include "device/beans/headset/HeadsetTouchTripleBean.h"
#include "device/beans/headset/HeadsetVersionBean.h"
#include "device/equipment/EnumText.h"
#include "device/model/DeviceAudioSink.h"
#include "device/model/DeviceCloud.h"
#include "device/protocol/CommandIdNamespace.h"
#include "device/protocol/CommandManager.h"

#include <QStringList>
#include <QThread>

using E = EquipmentNamespace;
using namespace CommandIdNamespace;

namespace {

// The only audio value the decoder takes: one compressed 40-byte frame.
const int AudioFrameSize = 40;
// A dropped audio value is logged the first time and then once per this many.
const int DroppedAudioLogEvery = 1000;

// Both waits are slept through in applyRecordStop, on the thread that called paraResult, so
// raising them holds up the handling of further reports on that thread.
const unsigned long StopToRecordingWaitMs = 500;
const unsigned long InterruptToCallWaitMs = 100;

// The touch settings of a tap or triple-tap reply, in the form the earbud model keeps.
template <typename Bean>
bool touchSettingOf(const QList<AttrBean *> &beans, HeadsetTouchSettingBean *setting)
{
    // Without a bean of the wanted type the caller's setting stays untouched, and the false result
    // keeps the earbud model from being overwritten with a blank one.
    Bean *bean = firstBean<Bean>(beans);
    if (!bean)
        return false;
    *setting = HeadsetTouchSettingBean(bean->touchMap());
    return true;
}

// Gives the enum name of a command id, for log lines.
QString cidKey(int cmd)
{
    return enumToString<CIDENUM>(cmd);
}

// The earbud replies relayed by the dongle; returns the read-back frame of a confirmed change.
QByteArray applyEarbudReply(HeadsetModel &earbuds, CommandManager *commandManager, int cmd,
                            const QList<AttrBean *> &beans)
{
    HeadsetTouchSettingBean touch;
    switch (cmd) {
    // A mute report and the answer to a mute query come as different beans but end in the same
    // setter.
    case CID_HEADSET_MUTE_CALLBACK:
        if (auto *bean = firstBean<HeadsetMuteBean>(beans))
            earbuds.setMute(bean->mute);
        break;
    case CID_HEADSET_MUTE_GET_RESULT:
        if (auto *bean = firstBean<HeadsetMuteGetBean>(beans))
            earbuds.setMute(bean->mute);
        break;
    case CID_HEADSET_INFO:
        if (auto *bean = firstBean<HeadsetPowerBean>(beans))
            earbuds.setPower(*bean);
        break;
    case CID_HEADSET_VERSION_GET_RESULT:
        if (auto *bean = firstBean<HeadsetVersionBean>(beans))
            earbuds.setVersion(*bean);
        break;
    // Tap and triple-tap replies are first converted through their touch map; the general touch
    // reply further down already has the form the model takes.
    case CID_HEADSET_TOUCH_TAP_GET_RESULT_H22:
        if (touchSettingOf<HeadsetTouchTapBean>(beans, &touch))
            earbuds.setTouchSetting(touch);
        break;
    case CID_HEADSET_TOUCH_TRIPLE_GET_RESULT_H23:
        if (touchSettingOf<HeadsetTouchTripleBean>(beans, &touch))
            earbuds.setTouchSetting(touch);
        break;
    case CID_HEADSET_TOUCH_GET_RESULT:
        if (auto *bean = firstBean<HeadsetTouchSettingBean>(beans))
            earbuds.setTouchSetting(*bean);
        break;
    case CID_HEADSET_PAIR_LIST_RESULT:
        // One reply can hold several pair list entries, so all beans are walked instead of taking
        // the first. The cast skips beans of another type.
        for (AttrBean *item : beans) {
            if (auto *bean = dynamic_cast<HeadsetPairListBean *>(item))
                earbuds.addPairList(*bean);
        }
        break;
    case CID_HEADSET_DENOISE_MODE_SET_RESULT:
    case CID_HEADSET_TOUCH_SET_RESULT:
        // A confirmed change is read back; the model follows the earbuds, not the request.
        if (auto *bean = firstBean<HeadsetSettingResultBean>(beans)) {
            // A refused change asks for nothing, and the model keeps the state it had.
            if (bean->success) {
                // A noise control result is followed by the noise control query, a touch result by
                // the touch query. The frame comes straight from headsetSend, so the device type
                // checks in buildCmd play no part here.
                const int readBack = cmd == CID_HEADSET_DENOISE_MODE_SET_RESULT ? CID_HEADSET_DENOISE_MODE_GET
                                                                                : CID_HEADSET_TOUCH_GET;
                return commandManager->headsetSend(earbuds.deviceType(), readBack, {});
            }
        }
        break;
    case CID_HEADSET_DENOISE_MODE_GET_RESULT:
    case CID_HEADSET_DENOISE_MODE_BACK:
        if (auto *bean = firstBean<HeadsetDenoiseModeBean>(beans))
            earbuds.setDenoiseStatus(*bean);
        break;
    case CID_HEADSET_EQ_SET_RESULT:
    case CID_HEADSET_EQ_GET_RESULT:
        if (auto *bean = firstBean<HeadsetEQBean>(beans))
            earbuds.setEq(static_cast<short>(bean->eq));
        break;
    case CID_HEADSET_GAME_MODE_SET_RESULT:
    case CID_HEADSET_GAME_MODE_GET_RESULT:
        if (auto *bean = firstBean<HeadsetGameModeBean>(beans))
            earbuds.setGameMode(bean->gameMode);
        break;
    // An id that neither switch handles changes no state and gives an empty frame.
    default:
        break;
    }
    return QByteArray();
}

// An error outranks the connected flag: a report with both set counts as an error. Errors and
// plain disconnections both send 0 to the cloud and are told apart only by the model's status.
void applyEarbudLink(VorxModel &model, const VorxBindDeviceSppBean &link)
{
    // Every report goes to the cloud, also when the status stays the same.
    if (link.error) {
        DeviceCloud::httpHeadsetConnect(0);
        model.setStatus(E::SPP_CONN_ERR);
    } else if (link.connected) {
        DeviceCloud::httpHeadsetConnect(1);
        model.setStatus(E::SPP_CONNECTED);
    } else {
        DeviceCloud::httpHeadsetConnect(0);
        model.setStatus(E::SPP_DISCONNECTED);
    }
}

// Picks what to record after a confirmed stop. A call stop can resume a call, a scene stop can
// resume a call or a scene, and a captions stop can resume only a call. In other states the record
// status is left alone.
void applyRecordStop(VorxModel &model, int cmd, bool succeeded)
{
    if (!succeeded)
        return;
    // Read once, before any wait, so the choice rests on the status at the time the reply came in.
    const E::RecordStatus rs = model.recordStatus();
    // Tested as a bit, so that the flag is found in a combined status too, whereas RS_INTERRUPT
    // below is compared as a whole value.
    const bool continuing = (rs & E::RS_CONTINUE) != 0;
    // The waits give the dongle time to switch its audio before recording resumes.
    if (cmd == CID_CALL_STOP) {
        if (continuing) {
            QThread::msleep(StopToRecordingWaitMs);
            model.setRecordStatus(E::RS_CALL, true);
        }
    } else if (cmd == CID_SCENE_STOP) {
        // The interruption is tested first: an interrupted call takes the short wait and goes back
        // to RS_CALL, while a continuing scene takes the long one and starts as RS_SCENE again.
        if (rs == E::RS_INTERRUPT) {
            QThread::msleep(InterruptToCallWaitMs);
            model.setRecordStatus(E::RS_CALL, true);
        } else if (continuing) {
            QThread::msleep(StopToRecordingWaitMs);
            model.setRecordStatus(E::RS_SCENE, true);
        }
    } else if (cmd == CID_CAPTIONS_STOP) {
        if (rs == E::RS_INTERRUPT) {
            QThread::msleep(InterruptToCallWaitMs);
            model.setRecordStatus(E::RS_CALL, true);
        }
    }
}

// Returns true when the end of a call recording is to be awaited.
bool applyCaptionsInterrupt(VorxModel &model, int value)
{
    const E::RecordStatus rs = model.recordStatus();
    LOG_LINE(QStringLiteral("paraResult interrupt record=%1 status=%2")
                 .arg(enumToString<E::RecordStatus>(rs), enumToString<E::EquipmentStatus>(model.status())));
    // Without the earbud link an interrupt changes nothing, whatever its value.
    if (model.status() == E::SPP_DISCONNECTED)
        return false;
    switch (value) {
    case 1: {
        // The setting is stored as text, with a default for when no value was saved; only the
        // exact text "1" turns the automatic stop on.
        const QString autoStop = VorxSetting::instance()->getCommonValue(
            QLatin1String(SettingKeys::SettingAutoStopRecord), QLatin1String(SettingKeys::SettingAutoStopRecordDefault));
        if (autoStop == QLatin1String("1") && rs == E::RS_CALL) {
            // The waiting status and the true result belong together: the caller starts the timer
            // on true, and the timeout acts only while this status still stands.
            model.setRecordStatus(E::RS_WAIT_CALL, true);
            return true;
        }
        break;
    }
    // Values 2 and 3 end only their own kind of recording. With value 2, RS_CAPTION becomes
    // RS_IDLE, while a running RS_SCENE goes on.
    case 2:
        if (rs == E::RS_CAPTION)
            model.setRecordStatus(E::RS_IDLE, true);
        break;
    case 3:
        if (rs == E::RS_SCENE)
            model.setRecordStatus(E::RS_IDLE, true);
        break;
    default:
        break;
    }
    return false;
}

} // namespace

// Handles one report and returns a frame only when a confirmed earbud change is to be read back;
// otherwise the result is empty.
QByteArray VorxModel::paraResult(QByteArray info)
{
    QList<AttrBean *> beans;
    const int cmd = m_commandManager->receive(info, beans);
    // The list holds raw pointers, so the guard stands ahead of the first return and covers each
    // way out of the method.
    BeanListGuard guard(beans);

    // Past this point there is at least one bean, but not necessarily of the type a case expects,
    // which is why the cases test for null.
    if (beans.isEmpty()) {
        if (cmd != CID_AUDIO)
            LOG_LINE(QStringLiteral("paraResult hid result is empty"));
        return QByteArray();
    }

    if (cmd == CID_AUDIO) {
        auto *audio = firstBean<VorxAudioBean>(beans);
        // Audio that the current record status has no use for is dropped here without being
        // counted as a faulty frame.
        if (!audio || !audioCounts(m_recordStatus))
            return QByteArray();
        // The bean has a buffer for each direction; the same flag picks the buffer and tells the
        // sink which stream the frame belongs to.
        const QByteArray &frame = audio->isMic ? audio->micAudio : audio->speakerAudio;
        if (frame.size() != AudioFrameSize) {
            ++m_droppedAudioFrames;
            // Drops number 1, 1000, 2000 and so on are logged, so a steady run of wrong sizes
            // shows up without filling the log.
            if (m_droppedAudioFrames == 1 || m_droppedAudioFrames % DroppedAudioLogEvery == 0)
                LOG_LINE(QStringLiteral("paraResult audio value of %1 bytes dropped (%2 so far)")
                             .arg(frame.size())
                             .arg(m_droppedAudioFrames));
            return QByteArray();
        }
        // The sink is optional; without one a valid frame is simply discarded.
        if (m_audioSink)
            m_audioSink->decode(audio->isMic, frame);
        return QByteArray();
    }

    // Audio has returned by now, so this text is built for control replies and not for each audio
    // frame.
    QString descriptions;
    for (AttrBean *bean : qAsConst(beans))
        descriptions += bean->toString();
    LOG_LINE(QStringLiteral("paraResult ") + descriptions);

    QByteArray followUp;
    switch (cmd) {
    case CID_DONGLE_MAC:
        if (auto *bean = firstBean<VorxMacBean>(beans))
            setMac(bean->mac);
        break;
    case CID_DONGLE_SN:
        if (auto *bean = firstBean<VorxSnBean>(beans))
            setSn(bean->sn);
        break;
    case CID_DONGLE_VERSION:
        if (auto *bean = firstBean<VorxVersionBean>(beans))
            setVersion(bean->version);
        break;
    case CID_DONGLE_DEVICE_MAC:
    case CID_DONGLE_DEVICE_MAC_C:
        if (auto *bean = firstBean<VorxBindDeviceMacBean>(beans)) {
            LOG_LINE(QStringLiteral("paraResult ") + cidKey(cmd));
            // A connection sets only the address. A disconnection also resets the equipment type,
            // so that the type of the former earbuds doesn't linger.
            if (bean->connected) {
                LOG_LINE(QStringLiteral("paraResult earbuds %1").arg(bean->mac));
                m_connectDevice.setMac(bean->mac);
            } else {
                m_connectDevice.setMac(QString());
                m_connectDevice.setEquipmentType(E::UNDETERMINED);
            }
        }
        break;
    case CID_DONGLE_DEVICE_SPP:
        if (auto *bean = firstBean<VorxBindDeviceSppBean>(beans))
            applyEarbudLink(*this, *bean);
        break;
    case CID_DONGLE_DEVICE_LIST:
        // A reply may list several paired devices, one per bean, and each is passed on separately.
        for (AttrBean *item : qAsConst(beans)) {
            if (auto *bean = dynamic_cast<VorxBindDeviceListBean *>(item))
                addPairList(*bean);
        }
        break;
    case CID_DONGLE_LONG_CLICK:
        if (auto *bean = firstBean<VorxLongClickBean>(beans)) {
            // Only the value 0 raises the signal; other values are ignored.
            if (bean->value == 0)
                emit vorxLongClick();
        }
        break;
    case CID_CALL_STOP:
    case CID_CAPTIONS_STOP:
    case CID_SCENE_STOP:
        // Here any value other than 0 means that the stop succeeded.
        if (auto *bean = firstBean<RecordStartStopBean>(beans))
            applyRecordStop(*this, cmd, bean->value != 0);
        break;
    case CID_CALL_STATUS:
        // Only 1 counts as an ongoing call; any other value clears the calling state.
        if (auto *bean = firstBean<VorxCallStatusBean>(beans))
            setCalling(bean->value == 1);
        break;
    case CID_CAPTIONS_INTERRUPT:
        if (auto *bean = firstBean<VorxCaptionsInterruptBean>(beans)) {
            // The timer starts only after the status has become RS_WAIT_CALL, the one status its
            // timeout ends.
            if (applyCaptionsInterrupt(*this, bean->value))
                m_waitCallTimer.start();
        }
        break;
    case CID_MUSIC_REGISTER:
        if (auto *bean = firstBean<VorxMusicRegisterBean>(beans)) {
            LOG_LINE(QStringLiteral("paraResult music register result=%1 requested=%2")
                         .arg(bean->result)
                         .arg(m_requestedMusicReg));
            // The reply carries no on or off state, so a success takes over the requested value
            // and a refusal keeps the old one.
            if (bean->result)
                setMusicReg(m_requestedMusicReg);
        }
        break;
    case CID_MUSIC_STATUS:
        if (auto *bean = firstBean<VorxMusicStatusBean>(beans)) {
            LOG_LINE(QStringLiteral("paraResult music playing=%1").arg(bean->playing));
            setMusicStatus(bean->playing);
        }
        break;
    case CID_MUTE_GET:
    case CID_MUTE_RESULT:
        if (auto *bean = firstBean<VorxMuteGetBean>(beans))
            setMute(bean->mute);
        break;
    case CID_CALL_STATUS_SET:
        if (auto *bean = firstBean<VorxCallStatusSetBean>(beans)) {
            // A confirmed 0 leads to RS_CAPTION and a confirmed 1 to RS_CALL. The request is set
            // to -1 first, so a repeated reply finds nothing pending and can't switch the
            // recording again, and a request made while the status is being set isn't wiped
            // afterwards.
            if (bean->result && m_requestedCallStatus == 0) {
                m_requestedCallStatus = -1;
                setRecordStatus(E::RS_CAPTION, true);
            } else if (bean->result && m_requestedCallStatus == 1) {
                m_requestedCallStatus = -1;
                setRecordStatus(E::RS_CALL, true);
            }
        }
        break;
    case CID_INQUIRE_SHORTPRESS:
        if (auto *bean = firstBean<VorxInquireShortpressBean>(beans)) {
            LOG_LINE(QStringLiteral("paraResult shorttype %1").arg(bean->value));
            setShortType(bean->value);
        }
        break;
    case CID_SET_SHORTPRESS:
        if (auto *bean = firstBean<VorxSetShortpressBean>(beans)) {
            // The confirmed type is written directly to the member, unlike the inquiry above,
            // which goes through setShortType.
            if (bean->result)
                m_shortType = m_requestedShortType;
        }
        break;
    case CID_REPORT_SHORTPRESS:
        if (auto *bean = firstBean<VorxReportShortpressBean>(beans)) {
            // Of the reported values only 4 has an effect, and it ends whatever recording is under
            // way.
            if (bean->value == 4)
                setRecordStatus(E::RS_IDLE, true);
        }
        break;
    // These three replies carry the broadcast state itself, so it is taken over as it is.
    case CID_ENTER_BLUETOOTH:
    case CID_QUERY_BLUETOOTH:
    case CID_STATUS_BLUETOOTH:
        if (auto *bean = firstBean<VorxBroadcastStatusBean>(beans))
            setBroadcast(bean->status);
        break;
    case CID_STOP_BLUETOOTH:
        if (auto *bean = firstBean<VorxBroadcastStatusBean>(beans)) {
            // In this reply the flag means that the stop worked, so true turns the broadcast state
            // off, the reverse of the cases above.
            if (bean->status)
                setBroadcast(false);
        }
        break;
    // The same bean type serves three replies with different meanings: here the result enables
    // call recording, for the light query it is the light's state, and for the light setting it
    // only confirms the requested state.
    case CID_PLAY_TIP:
        if (auto *bean = firstBean<VorxSetLightBean>(beans))
            setCallRecordEnable(bean->result);
        break;
    case CID_QUERY_LIGHT:
        if (auto *bean = firstBean<VorxSetLightBean>(beans))
            switchLight(bean->result);
        break;
    case CID_SET_LIGHT:
        if (auto *bean = firstBean<VorxSetLightBean>(beans)) {
            if (bean->result)
                switchLight(m_requestedLight);
        }
        break;
    default:
        // Whatever isn't the dongle's own is tried as an earbud reply, the only source of a frame
        // to return.
        followUp = applyEarbudReply(m_connectDevice, m_commandManager, cmd, beans);
        break;
    }
    return followUp;
}

// Completes the delayed end of a call: an interrupt of value 1 moves RS_CALL to RS_WAIT_CALL and
// starts the timer, and this moves RS_WAIT_CALL to RS_IDLE.
void VorxModel::onWaitCallTimeout()
{
    // Anything that changed the status meanwhile (a new call, a stop) cancels the end.
    if (m_recordStatus != E::RS_WAIT_CALL)
        return;
    LOG_LINE(QStringLiteral("wait call ended"));
    setRecordStatus(E::RS_IDLE, true);
}
