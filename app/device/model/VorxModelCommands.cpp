/*
 * Turns a command id and a loosely typed parameter into the frame for the dongle, or for the
 * earbuds behind it. Each case puts its argument beans on the stack and hands them to the command
 * manager by one of two routes, the earbud route also passing the device type. Some settings leave
 * the requested value in a member, where paraResult finds it when the reply confirms the change.
 * Noise control and game mode also record a usage event. An empty array stands for no frame, as
 * for an unknown command, an unfit device type or a malformed parameter.
 */
#include "device/model/VorxModel.h"

#include "usage/OpcodeManager.h"
#include "core/constants/UsageEvents.h"
#include "core/log/LogLine.h"
#include "device/beans/dongle/VorxBindDeviceListDeleteBean.h"
#include "device/beans/dongle/VorxBindDeviceTypeBean.h"
#include "device/beans/dongle/VorxCallStatusSetBean.h"
#include "device/beans/dongle/VorxMusicRegisterBean.h"
#include "device/beans/dongle/VorxMuteSetBean.h"
#include "device/beans/dongle/VorxSetLightBean.h"
#include "device/beans/dongle/VorxSetShortpressBean.h"
#include "device/beans/headset/HeadsetDenoiseSetBean.h"
#include "device/beans/headset/HeadsetEQGetBean.h"
#include "device/beans/headset/HeadsetEQSetBean.h"
#include "device/beans/headset/HeadsetGameModeSetBean.h"
#include "device/beans/headset/HeadsetPairListConnectBean.h"
#include "device/beans/headset/HeadsetPairListDeleteBean.h"
#include "device/beans/headset/HeadsetPairListDisconnectBean.h"
#include "device/beans/headset/HeadsetTouchSetBean.h"
#include "device/beans/headset/HeadsetVersionBean.h"
#include "device/protocol/CommandIdNamespace.h"
#include "device/protocol/CommandManager.h"

#include <QMap>
#include <QStringList>

using namespace CommandIdNamespace;
using E = EquipmentNamespace;

namespace {

// The parts of the earbuds' version to report: left, right and case.
constexpr int kAllVersions = 7;
// Six address bytes plus one operation byte, 6 + 1 = 7.
constexpr int kPairListOpSize = 7;

// An empty label gives an event without a mode entry, rather than one with an empty value.
QMap<QString, QString> modeParams(const QString &label)
{
    if (label.isEmpty())
        return {};
    return {{UsageEventParam::Mode, label}};
}

// Models whose noise control has its own levels for "on" and "transparent".
bool usesOwnDenoiseLevels(E::EquipmentType type)
{
    return type == E::H28 || type == E::J27 || type == E::H46;
}

// The fixed base 10 refuses "0x10" and reads "010" as ten. On failure the value is set to 0, so
// callers have to look at the result and not at the number.
bool decimal(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}

} // namespace

// Each case reads the parameter in the type it needs. A variant that can't be converted gives
// false, 0 or an empty array, so only the cases with checks of their own can tell a missing
// parameter from a real one.
QByteArray VorxModel::buildCmd(int cm, QVariant para)
{
    const int deviceType = m_connectDevice.deviceType();
    // The beans are addresses of locals in the calling case and are gone once that case returns,
    // so the frame has to be complete when send returns.
    const auto dongle = [this, cm](QList<AttrBean *> beans) { return m_commandManager->send(cm, beans); };
    const auto headset = [this, cm, deviceType](QList<AttrBean *> beans) {
        return m_commandManager->headsetSend(deviceType, cm, beans);
    };

    switch (cm) {
    // These commands have no arguments; the id alone makes the frame.
    case CID_DONGLE_MAC:
    case CID_DONGLE_SN:
    case CID_DONGLE_VERSION:
    case CID_DONGLE_DEVICE_MAC:
    case CID_DONGLE_DEVICE_LIST:
    case CID_CALL_START:
    case CID_CALL_STOP:
    case CID_CAPTIONS_START:
    case CID_CAPTIONS_STOP:
    case CID_MUTE_GET:
    case CID_CALL_STATUS_UNLOCK:
    case CID_SCENE_START:
    case CID_SCENE_STOP:
    case CID_INQUIRE_SHORTPRESS:
    case CID_STOP_BLUETOOTH:
    case CID_QUERY_BLUETOOTH:
    case CID_PLAY_TIP:
    case CID_QUERY_LIGHT:
        return dongle({});
    case CID_DONGLE_DEVICE_TYPE: {
        VorxBindDeviceTypeBean bean(deviceType);
        return dongle({&bean});
    }
    // Both operations take the same argument, the raw bytes of the parameter, and differ only in
    // the command id that the helper captured.
    case CID_DONGLE_DEVICE_LIST_DELETE:
    case CID_DONGLE_DEVICE_LIST_CONNECT: {
        VorxBindDeviceListDeleteBean bean(para.toByteArray());
        return dongle({&bean});
    }
    case CID_MUSIC_REGISTER: {
        const bool on = para.toBool();
        // The reply tells only whether the change worked, so the wanted value is kept here for
        // paraResult to apply.
        m_requestedMusicReg = on;
        VorxMusicRegisterBean bean(on);
        return dongle({&bean});
    }
    case CID_MUTE_SET:
    case CID_ENTER_BLUETOOTH: {
        VorxMuteSetBean bean(para.toBool());
        return dongle({&bean});
    }
    case CID_CALL_STATUS_SET: {
        const bool inCall = para.toBool();
        // Kept as 1 or 0 because the member has a third state, -1, which paraResult sets once the
        // request has been used up.
        m_requestedCallStatus = inCall ? 1 : 0;
        VorxCallStatusSetBean bean(inCall);
        return dongle({&bean});
    }
    case CID_SET_SHORTPRESS: {
        const int shortType = para.toInt();
        // Becomes the current short press type only when the reply reports success.
        m_requestedShortType = shortType;
        VorxSetShortpressBean bean(shortType);
        return dongle({&bean});
    }
    case CID_SET_LIGHT: {
        // The member holds just on or off while the bean gets the whole number: a parameter of 2
        // is remembered as true and handed over as 2.
        m_requestedLight = para.toBool();
        VorxSetLightBean bean(para.toInt());
        return dongle({&bean});
    }

    case CID_HEADSET_MUTE_SET_TRUE:
    case CID_HEADSET_MUTE_SET_FALSE:
    case CID_HEADSET_MUTE_GET:
    case CID_HEADSET_TOUCH_TAP_GET_H22:
    case CID_HEADSET_INFO_GET:
    case CID_HEADSET_SN_GET:
    case CID_HEADSET_GAME_MODE_GET:
    case CID_HEADSET_TOUCH_TRIPLE_GET_H23:
    case CID_HEADSET_TOUCH_GET:
        return headset({});
    case CID_HEADSET_VERSION_GET: {
        HeadsetVersionBean bean(kAllVersions);
        return headset({&bean});
    }
    case CID_HEADSET_PAIR_LIST_NEW:
    case CID_HEADSET_PAIR_LIST:
        // Pair lists are requested only for device types from 2 upwards.
        if (deviceType < 2)
            return {};
        return headset({});
    case CID_HEADSET_PAIR_LIST_OP: {
        const QByteArray arg = para.toByteArray();
        // Guards both reads below: a shorter array would give a cut address, and an empty one
        // would be indexed at -1.
        if (arg.size() < kPairListOpSize) {
            LOG_LINE(QStringLiteral("pair list operation needs an address and an operation byte, got %1 bytes")
                         .arg(arg.size()));
            return {};
        }
        const QByteArray mac = arg.left(6);
        // The operation is the last byte. Six address bytes followed by 01 make 7 bytes, so at(6)
        // gives 1 and the delete bean is sent.
        switch (static_cast<quint8>(arg.at(arg.size() - 1))) {
        case 0: {
            LOG_LINE(QStringLiteral("buildCmd %1").arg(QString::fromLatin1(mac.toHex(' '))));
            HeadsetPairListDisconnectBean bean(mac);
            return headset({&bean});
        }
        case 1: {
            HeadsetPairListDeleteBean bean(mac);
            return headset({&bean});
        }
        case 2: {
            HeadsetPairListConnectBean bean(mac);
            return headset({&bean});
        }
        default:
            return {};
        }
    }
    case CID_HEADSET_DENOISE_MODE_SET: {
        if (deviceType != 3)
            return {};
        int mode = para.toInt();
        QString label;
        // On these models the general mode is replaced by the level that the earbud model holds.
        // The label is set along with it, since the new number may match no case of the switch
        // below.
        if (usesOwnDenoiseLevels(m_connectDevice.equipmentType())) {
            const HeadsetDenoiseModeBean levels = m_connectDevice.denoiseMode();
            if (mode == E::DM_DENOISE_STRONG) {
                mode = levels.denoiseDefault;
                label = UsageEventValue::DenoiseOn;
            } else if (mode == E::DM_TRANSPARENT_ALL) {
                mode = levels.transparentDefault;
                label = UsageEventValue::TransparencyMode;
            }
        }
        switch (mode) {
        case E::DM_DENOISE_STRONG:
            label = UsageEventValue::DenoiseOn;
            break;
        case E::DM_TRANSPARENT_ALL:
            label = UsageEventValue::TransparencyMode;
            break;
        case E::DM_CLOSE:
            label = UsageEventValue::DenoiseOff;
            break;
        // Other levels go out unchanged, with whatever label they have by now.
        default:
            break;
        }
        // Recorded when the command is built, before the earbuds have confirmed anything.
        m_opcodeManager->addEvent(UsageEvent::K0012, modeParams(label));
        HeadsetDenoiseSetBean bean(mode);
        return headset({&bean});
    }
    case CID_HEADSET_DENOISE_MODE_GET:
        if (deviceType != 3)
            return {};
        return headset({});
    case CID_HEADSET_EQ_SET: {
        HeadsetEQSetBean bean(para.toInt());
        return headset({&bean});
    }
    case CID_HEADSET_EQ_GET: {
        HeadsetEQGetBean bean;
        return headset({&bean});
    }
    case CID_HEADSET_GAME_MODE_SET: {
        const bool on = para.toBool();
        QByteArray frame;
        QString label;
        // Type 3 needs two beans in one frame: on gives (1, 3) and (2, 30), off gives (1, 6) and
        // (2, 50). Type 4 takes a single pair, (3, 1) or (3, 0). Other types leave both frame and
        // label empty.
        if (deviceType == 3) {
            HeadsetGameModeSetBean mode(1, on ? 3 : 6);
            HeadsetGameModeSetBean latency(2, on ? 30 : 50);
            frame = headset({&mode, &latency});
            label = on ? UsageEventValue::On : UsageEventValue::Off;
        } else if (deviceType == 4) {
            HeadsetGameModeSetBean mode(3, on ? 1 : 0);
            frame = headset({&mode});
            label = on ? UsageEventValue::On : UsageEventValue::Off;
        }
        m_opcodeManager->addEvent(UsageEvent::K0013, modeParams(label));
        return frame;
    }
    case CID_HEADSET_TOUCH_SET: {
        if (deviceType != 4)
            return {};
        const QStringList texts = para.toStringList();
        int key = 0;
        int function = 0;
        // The size is tested first, so that at(0) and at(1) are in range. The list {"3", "5"}
        // gives key 3 and function 5; a single text "3,5" becomes a list of one and is refused.
        if (texts.size() < 2 || !decimal(texts.at(0), &key) || !decimal(texts.at(1), &function)) {
            LOG_LINE(QStringLiteral("touch setting needs a key and a function, got \"%1\"")
                         .arg(texts.join(QLatin1Char(','))));
            return {};
        }
        HeadsetTouchSetBean bean(key, function);
        return headset({&bean});
    }
    default:
        return {};
    }
}
