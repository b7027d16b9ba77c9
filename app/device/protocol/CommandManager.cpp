/*
 * Turns commands and attribute beans into 64-byte frames for the dongle or, through it, the
 * earbuds, and turns input reports back into a command id and beans. Length bytes of an outgoing
 * frame are filled in once the beans have been encoded, then the frame is padded and logged.
 * Incoming reports must pass checks of size, report id and kind. Dongle payloads are cut into
 * attributes that are decoded one by one, while an earbud payload goes whole into one bean, except
 * for the pairing list. Earbud frames longer than one report are collected in a shared state, so a
 * first report must come before its continuations.
 */
#include "CommandManager.h"

#include "CommandIdNamespace.h"
#include "HeadsetFamilyProvider.h"
#include "core/log/LogLine.h"
#include "core/util/Singleton.h"
#include "device/beans/AttrBean.h"
#include "device/beans/AttrBytes.h"
#include "device/beans/dongle/RecordStartStopBean.h"
#include "device/beans/dongle/VorxAudioBean.h"
#include "device/beans/dongle/VorxBindDeviceListAppendBean.h"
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
#include "device/beans/headset/HeadsetSnBean.h"
#include "device/beans/headset/HeadsetTouchSettingBean.h"
#include "device/beans/headset/HeadsetTouchTapBean.h"
#include "device/beans/headset/HeadsetTouchTripleBean.h"
#include "device/beans/headset/HeadsetVersionBean.h"

#include <functional>

using namespace CommandIdNamespace;

namespace {

// Frames to the device start with this byte, while input reports start with InputReportId;
// StartOfRelayed has the same value but stands at byte 3.
const char ReportId = 0x55;
const int InputReportId = 2;
const int KindDongle = 0x60;
const int KindHeadset = 0x61;
const int KindHeadsetFirst = 0x62;
const int KindHeadsetNext = 0x63;
const int StartOfRelayed = 0x55;
const int ContinuationBytes = 61; // bytes 3 to 63 of a report

// Reassembly of relayed earbud frames, shared by every instance.
struct Reassembly
{
    // Total length of the open frame, counted from its 0x55 marker; 0 means that none is open and
    // continuations are dropped.
    int expected = 0;
    // Starts with the marker, so index 1 is the length byte and indexes 2 and 3 hold the command
    // id.
    QByteArray collected;
};

Reassembly &reassembly()
{
    static Reassembly state;
    return state;
}

// A new bean of the class that decodes the attributes of a dongle frame cmd, or null.
AttrBean *newDongleBean(int cmd)
{
    switch (cmd) {
    case CID_DONGLE_MAC:
        return new VorxMacBean;
    case CID_DONGLE_SN:
        return new VorxSnBean;
    case CID_DONGLE_VERSION:
        return new VorxVersionBean;
    case CID_DONGLE_DEVICE_MAC:
    case CID_DONGLE_DEVICE_MAC_C:
        return new VorxBindDeviceMacBean;
    case CID_DONGLE_DEVICE_SPP:
        return new VorxBindDeviceSppBean;
    case CID_DONGLE_DEVICE_LIST:
        return new VorxBindDeviceListBean;
    case CID_DONGLE_DEVICE_LIST_APPEND:
        return new VorxBindDeviceListAppendBean;
    case CID_DONGLE_LONG_CLICK:
        return new VorxLongClickBean;
    case CID_CALL_START:
    case CID_CALL_STOP:
    case CID_CAPTIONS_START:
    case CID_CAPTIONS_STOP:
    case CID_SCENE_START:
    case CID_SCENE_STOP:
        return new RecordStartStopBean;
    case CID_CALL_STATUS:
        return new VorxCallStatusBean;
    case CID_AUDIO:
        return new VorxAudioBean;
    case CID_CAPTIONS_INTERRUPT:
        return new VorxCaptionsInterruptBean;
    case CID_MUSIC_REGISTER:
        return new VorxMusicRegisterBean;
    case CID_MUSIC_STATUS:
        return new VorxMusicStatusBean;
    case CID_MUTE_GET:
    case CID_MUTE_RESULT:
        return new VorxMuteGetBean;
    case CID_CALL_STATUS_SET:
        return new VorxCallStatusSetBean;
    case CID_INQUIRE_SHORTPRESS:
        return new VorxInquireShortpressBean;
    case CID_SET_SHORTPRESS:
        return new VorxSetShortpressBean;
    case CID_REPORT_SHORTPRESS:
        return new VorxReportShortpressBean;
    case CID_ENTER_BLUETOOTH:
    case CID_STOP_BLUETOOTH:
    case CID_QUERY_BLUETOOTH:
    case CID_STATUS_BLUETOOTH:
        return new VorxBroadcastStatusBean;
    case CID_PLAY_TIP:
    case CID_QUERY_LIGHT:
    case CID_SET_LIGHT:
        return new VorxSetLightBean;
    default:
        return nullptr;
    }
}

// A new bean that decodes the whole payload of an earbud frame cmd, or null.
AttrBean *newHeadsetBean(int cmd)
{
    // Set and get results share a class where one way of decoding serves both; the pairing list is
    // absent because createHeadsetBeans handles it itself.
    switch (cmd) {
    case CID_HEADSET_MUTE_CALLBACK:
        return new HeadsetMuteBean;
    case CID_HEADSET_INFO:
        return new HeadsetPowerBean;
    case CID_HEADSET_DENOISE_MODE_BACK:
        return new HeadsetDenoiseModeBean(true);
    case CID_HEADSET_MUTE_GET_RESULT:
        return new HeadsetMuteGetBean;
    case CID_HEADSET_VERSION_GET_RESULT:
        return new HeadsetVersionBean;
    case CID_HEADSET_TOUCH_TAP_GET_RESULT_H22:
        return new HeadsetTouchTapBean;
    case CID_HEADSET_SN_GET_RESULT:
        return new HeadsetSnBean;
    case CID_HEADSET_DENOISE_MODE_SET_RESULT:
    case CID_HEADSET_TOUCH_SET_RESULT:
        return new HeadsetSettingResultBean;
    case CID_HEADSET_DENOISE_MODE_GET_RESULT:
        return new HeadsetDenoiseModeBean(false);
    case CID_HEADSET_EQ_SET_RESULT:
    case CID_HEADSET_EQ_GET_RESULT:
        return new HeadsetEQBean;
    case CID_HEADSET_GAME_MODE_SET_RESULT:
    case CID_HEADSET_GAME_MODE_GET_RESULT:
        return new HeadsetGameModeBean;
    case CID_HEADSET_TOUCH_TRIPLE_GET_RESULT_H23:
        return new HeadsetTouchTripleBean;
    case CID_HEADSET_TOUCH_GET_RESULT:
        return new HeadsetTouchSettingBean;
    default:
        return nullptr;
    }
}

} // namespace

CommandManager *CommandManager::instance()
{
    return Singleton<CommandManager>::instance();
}

QByteArray CommandManager::send(int cmd, QList<AttrBean *> beans)
{
    QByteArray frame;
    frame.reserve(ReportSize);
    frame.append(ReportId);
    frame.append(static_cast<char>(KindDongle));
    frame.append('\0');
    frame.append(static_cast<char>(cmd & 0xFF));
    for (AttrBean *bean : beans)
        frame.append(bean->encode());
    // The length counts the bytes after the first: with one 3-byte attribute the frame has 7 bytes
    // and the length is 6. It must be set before padding, which would otherwise be counted.
    frame[2] = static_cast<char>((frame.size() - 1) & 0xFF);
    frame = padded(frame);
    LOG_LINE(hexLine(frame));
    return frame;
}

// The device type picks the head: 11 bytes with the command id at 9 and 10 for type 2, 7 bytes
// with it at 5 and 6 for types 3 and 4. headsetReceive reads the id from the same places.
QByteArray CommandManager::headsetSend(int deviceType, int cmd, QList<AttrBean *> beans)
{
    QByteArray frame;
    frame.reserve(ReportSize);
    const char high = static_cast<char>((cmd >> 8) & 0xFF);
    const char low = static_cast<char>(cmd & 0xFF);
    if (deviceType == 2) {
        frame.append(ReportId);
        frame.append(static_cast<char>(KindHeadset));
        frame.append('\0');
        frame.append(static_cast<char>(0xFF));
        frame.append('\x01');
        frame.append('\0');
        frame.append('\0');
        frame.append('\0');
        frame.append('\x0F');
        frame.append(high);
        frame.append(low);
    } else if (deviceType == 3 || deviceType == 4) {
        frame.append(ReportId);
        frame.append(static_cast<char>(KindHeadset));
        frame.append('\0');
        frame.append(static_cast<char>(StartOfRelayed));
        frame.append('\0');
        frame.append(high);
        frame.append(low);
    } else {
        return QByteArray();
    }
    for (AttrBean *bean : beans)
        frame.append(bean->encode());
    const int n = frame.size();
    // Byte 2 counts from byte 3 on. With a 3-byte attribute, type 2 has n = 14, giving 11 here and
    // 3, the attributes alone, in byte 6; types 3 and 4 have n = 10 and carry 7 in both byte 2 and
    // byte 4.
    frame[2] = static_cast<char>((n - 3) & 0xFF);
    if (deviceType == 2)
        frame[6] = static_cast<char>((n - 11) & 0xFF);
    else
        frame[4] = static_cast<char>((n - 3) & 0xFF);
    frame = padded(frame);
    LOG_LINE(hexLine(frame));
    return frame;
}

int CommandManager::receive(QByteArray report, QList<AttrBean *> &beans)
{
    // Audio reports stream all through a recording and stay out of the log.
    if (AttrBytes::u8(report, 3) != CID_AUDIO)
        LOG_LINE(hexLine(report));
    if (report.size() < ReportSize)
        return -1;
    if (AttrBytes::u8(report, 0) != InputReportId)
        return -1;
    const int kind = AttrBytes::u8(report, 1);
    if (kind == KindDongle) {
        // The length counts from byte 1, so a full report has 63 and a larger value cannot fit. It
        // serves only for this check.
        if (AttrBytes::u8(report, 2) >= ReportSize)
            return -1;
        const int cmd = AttrBytes::u8(report, 3);
        // The payload is handed over with its zero padding, bytes 4 to 63; cutAttributes stops at
        // the first zero length. An id without a bean class adds nothing, yet is still returned.
        beans.append(createBeans(cmd, report.mid(4, ReportSize - 4)));
        return cmd;
    }
    if (kind == KindHeadset || kind == KindHeadsetFirst || kind == KindHeadsetNext)
        return headsetReceive(kind, report, beans);
    return -1;
}

QList<AttrBean *> CommandManager::createBeans(int cmd, QByteArray payload)
{
    QList<AttrBean *> beans;
    const QList<QByteArray> attributes = cutAttributes(payload, 0);
    if (cmd == CID_DONGLE_DEVICE_SPP) {
        // One bean carries the flags of every attribute: a report may say "connected"
        // and "error" at once, and the reply parser weighs both.
        if (attributes.isEmpty())
            return beans;
        auto *combined = new VorxBindDeviceSppBean;
        for (const QByteArray &attribute : attributes) {
            VorxBindDeviceSppBean one;
            one.decode(attribute);
            combined->absorb(one);
        }
        beans.append(combined);
        return beans;
    }
    for (const QByteArray &attribute : attributes) {
        AttrBean *bean = newDongleBean(cmd);
        // The class depends on cmd alone, so if the first attribute gets no bean the others would
        // not either.
        if (!bean)
            break;
        bean->decode(attribute);
        beans.append(bean);
    }
    return beans;
}

QList<AttrBean *> CommandManager::createHeadsetBeans(int cmd, QByteArray payload)
{
    QList<AttrBean *> beans;
    if (cmd == CID_HEADSET_PAIR_LIST_RESULT) {
        // Read once, before the loop, so that the entries of one list are all decoded for the same
        // family.
        const int family = HeadsetFamilyProvider::family();
        for (const QByteArray &entry : cutAttributes(payload, 1)) {
            auto *bean = new HeadsetPairListBean(family);
            bean->decode(entry);
            beans.append(bean);
        }
        return beans;
    }
    if (AttrBean *bean = newHeadsetBean(cmd)) {
        // The bean gets the payload uncut; from a single report that includes the zero padding,
        // from a reassembled frame it does not.
        bean->decode(payload);
        beans.append(bean);
    }
    return beans;
}

// Works on the shared state, so a frame begun through one instance can be finished through
// another.
int CommandManager::headsetReceive(int kind, QByteArray report, QList<AttrBean *> &beans)
{
    if (report.size() < ReportSize)
        return -1;
    Reassembly &state = reassembly();
    if (kind == KindHeadset) {
        int cmd;
        QByteArray payload;
        const int layout = AttrBytes::u8(report, 3);
        if (layout == StartOfRelayed) {
            cmd = AttrBytes::u8(report, 5) * 256 + AttrBytes::u8(report, 6);
            payload = report.mid(7, ReportSize - 7);
        } else if (layout == 0xFF) {
            cmd = AttrBytes::u8(report, 9) * 256 + AttrBytes::u8(report, 10);
            payload = report.mid(11, ReportSize - 11);
        } else {
            return -1;
        }
        // A complete single-report frame ends a reassembly in progress, and continuations arriving
        // later are dropped. A report with an unknown layout has returned above and leaves the
        // state alone.
        state.expected = 0;
        beans.append(createHeadsetBeans(cmd, payload));
        return cmd;
    }
    if (kind == KindHeadsetFirst) {
        // A first report replaces an unfinished frame. The reset comes before the marker check, so
        // a first report without the marker leaves no frame open.
        state.expected = 0;
        state.collected.clear();
        if (AttrBytes::u8(report, 3) == StartOfRelayed) {
            state.expected = AttrBytes::u8(report, 4);
            state.collected = report.mid(3, ContinuationBytes);
        }
        return -1;
    }
    if (kind == KindHeadsetNext) {
        // Drops a continuation without an open frame, and one that arrives after the frame is
        // complete, since the collected bytes stay until the next first report.
        if (state.expected == 0 || state.collected.size() >= state.expected)
            return -1;
        const int remaining = state.expected - state.collected.size();
        // With a length of 150 the first report brings 61 bytes, leaving 89; the next continuation
        // adds 61, and the one after it adds the last 28 without its padding.
        if (remaining > ContinuationBytes) {
            state.collected.append(report.mid(3, ContinuationBytes));
            return -1;
        }
        state.collected.append(report.mid(3, remaining));
        const QByteArray &frame = state.collected;
        const int length = AttrBytes::u8(frame, 1);
        const int cmd = AttrBytes::u8(frame, 2) * 256 + AttrBytes::u8(frame, 3);
        // The length includes the four head bytes, marker, length and id, so 150 leaves a payload
        // of 146.
        beans.append(createHeadsetBeans(cmd, frame.right(length - 4)));
        return cmd;
    }
    return -1;
}

QList<QByteArray> CommandManager::cutAttributes(const QByteArray &payload, int offset)
{
    QList<QByteArray> attributes;
    int pos = offset;
    while (pos >= 0 && pos < payload.size()) {
        // For 02 01 05 01 07 00 this gives the attributes 02 01 05 and 01 07, then ends at the
        // zero. Each keeps its length byte, and as the length is not zero here, the position moves
        // on by at least 2.
        const int length = AttrBytes::u8(payload, pos);
        if (length == 0)
            break;
        attributes.append(payload.mid(pos, length + 1));
        if (length >= 0x80)
            break;
        pos += length + 1;
    }
    return attributes;
}

QByteArray CommandManager::padded(QByteArray frame)
{
    // A frame of 64 bytes or more is returned as it is; nothing is cut off.
    if (frame.size() < ReportSize)
        frame.append(QByteArray(ReportSize - frame.size(), '\0'));
    return frame;
}

QString CommandManager::hexLine(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}
