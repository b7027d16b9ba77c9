#pragma once

#include <QObject>

// The enumerations shared by the device link, the recording manager and the device
// screens. Their key texts are data too: they appear in logs, in cached earbud JSON,
// in cloud model codes and at the start of dongle serial numbers.
class EquipmentNamespace
{
    Q_GADGET
public:
    // Observable properties of the dongle and earbud models (3 and 4 are unassigned).
    enum EquipmentPropertyID {
        MAC = 0,
        SN = 1,
        HW_VERSION = 2,
        DEVICE_TYPE = 5,
        STATUS = 6,
        PAIR_LIST = 7,
        MUTE = 8,
        CALL_STATUS = 9,
        MUSIC_STATUS = 10,
        POWER = 11,
        GAME_MODE = 12,
        DENOISE_STATUS = 13,
        EQ = 14,
        TOUCH_SETTING = 15,
        AUDIO_INPUT = 16,
        AUDIO_OUTPUT = 17,
        RECORD_STATUS = 18,
        MUSIC_REG = 19,
        SHORT_TYPE = 20,
        BROADCAST_STATUS = 21,
        RECORD_ENABLE = 22,
        LIGHT = 23,
        CALL_RECORD_ENABLE = 24,
        OPEN_DENIED = 25,
    };
    Q_ENUM(EquipmentPropertyID)

    // Kind of device, or the maker's model code of a dongle or earbud product. Signed, so
    // that -1 (a model code this build has no key for) is a value the earbud model can hold.
    enum EquipmentType : int {
        UNKNOW = 0,
        W11 = 1,
        W12 = 2,
        W35 = 3,
        UNDETERMINED = 4,
        OTHER = 10,
        HEADSET_TYPE = 100,
        H21 = 101,
        H22 = 102,
        H23 = 103,
        H24 = 104,
        H25 = 105,
        H26 = 106,
        H28 = 107,
        H42 = 108,
        H41 = 109,
        J27 = 110,
        L44 = 111,
        L47 = 112,
        H46 = 113,
    };
    Q_ENUM(EquipmentType)

    // State of the dongle and of its link to the earbuds.
    enum EquipmentStatus {
        PLUGOUT = 0,
        PLUGIN = 1,
        OPENED = 2,
        SPP_CONNECTED = 3,
        SPP_DISCONNECTED = 4,
        SPP_NET_ERR = 5,
        SPP_NO_STOCK = 6,
        SPP_CONN_ERR = 7,
    };
    Q_ENUM(EquipmentStatus)

    // Recording state: bits 0-3 the phase, bits 4-6 the kind, bit 8 a separate marker.
    enum RecordStatus {
        RS_IDLE = 0,
        RS_WAIT = 1,
        RS_PAUSE = 2,
        RS_INTERRUPT = 4,
        RS_CONTINUE = 8,
        RS_CAPTION = 16,
        RS_CALL = 32,
        RS_SCENE = 64,
        RS_WAIT_CALL = RS_WAIT | RS_CALL,
        RS_PAUSE_CAPTION = RS_PAUSE | RS_CAPTION,
        RS_PAUSE_CALL = RS_PAUSE | RS_CALL,
        RS_PAUSE_SCENE = RS_PAUSE | RS_SCENE,
        RS_CONTINUE_CAPTION = RS_CONTINUE | RS_CAPTION,
        RS_CONTINUE_CALL = RS_CONTINUE | RS_CALL,
        RS_CONTINUE_SCENE = RS_CONTINUE | RS_SCENE,
        RS_RECORDING = RS_CAPTION | RS_CALL | RS_SCENE,
        RS_DELAY_CALL = 256,
    };
    Q_ENUM(RecordStatus)

    enum PresentType {
        PT_NORMAL = 1,
        PT_DEFAULT = PT_NORMAL,
        PT_CAPTIONS = 2,
    };
    Q_ENUM(PresentType)

    // Earbud touch gestures; also the key codes of a gesture map read from the earbuds.
    enum TouchKeyType {
        KEY_NULL = 0,
        KEY_DOUBLE_LEFT = 1,
        KEY_DOUBLE_RIGHT = 2,
        KEY_TRIP_LEFT = 3,
        KEY_TRIP_RIGHT = 4,
        KEY_LONG_PRESSED_LEFT = 5,
        KEY_LONG_PRESSED_RIGHT = 6,
        KEY_LONG_PRESSED_LEFT_INCALL = 7,
        KEY_LONG_PRESSED_RIGHT_INCALL = 8,
        KEY_SINGLE_LEFT = 9,
        KEY_SINGLE_RIGHT = 10,
        KEY_DOUBLE_LEFT_INCALL = 11,
        KEY_DOUBLE_RIGHT_INCALL = 12,
        KEY_TRIP_LEFT_INCALL = 13,
        KEY_TRIP_RIGHT_INCALL = 14,
        KEY_SINGLE_LEFT_INCALL = 15,
        KEY_SINGLE_RIGHT_INCALL = 16,
        KEY_SINGLE_PRESSED_LEFT = 19,
        KEY_SINGLE_PRESSED_RIGHT = 20,
        KEY_SINGLE_PRESSED_LEFT_INCALL = 21,
        KEY_SINGLE_PRESSED_RIGHT_INCALL = 22,
    };
    Q_ENUM(TouchKeyType)

    // The function a gesture triggers.
    enum TouchFunctionType {
        TFT_NULL = 0,
        TFT_PLAY_PAUSE = 1,
        TFT_NEXT_SONG = 2,
        TFT_PREVIOUS_SONG = 3,
        TFT_START_RECORD = 4,
        TFT_SIRI = 5,
        TFT_CLOSE = 6,
        TFT_OPEN_CLOSE_MIC = 7,
        TFT_INCREASE_VOL = 8,
        TFT_DECREASE_VOL = 9,
        TFT_ANC = 10,
        TFT_ADJUST_VOL = 11,
        TFT_NEXT_PRE_SONG = 12,
        TFT_HANGUP_INCALL = 13,
        TFT_SEPARATOR = 0xFF00,
        TFT_BEGIN_RECORD = 0xFF04,
    };
    Q_ENUM(TouchFunctionType)

    // Noise-control modes of the earbuds.
    enum DenoiseMode {
        DM_DENOISE_STRONG = 1,
        DM_TRANSPARENT_ALL = 2,
        DM_CLOSE = 3,
        DM_DENOISE_WEAK = 4,
        DM_DENOISE_MEDIUM = 5,
        DM_TRANSPARENT_VOICE = 6,
        DM_AUTO = 12,
    };
    Q_ENUM(DenoiseMode)

    // Record-status arithmetic.
    static bool isRecording(int status) { return status > RS_IDLE; }
    static bool isPaused(int status) { return (status & RS_PAUSE) != 0; }
    static bool isWaiting(int status) { return (status & RS_WAIT) != 0; }
    // Continuing keeps the kind bits (4 to 7), clears the phase and sets RS_CONTINUE.
    static int continued(int status) { return (status & 0xF0) | RS_CONTINUE; }

    // Equipment-type ranges.
    static bool isOwnHeadset(int type) { return type > HEADSET_TYPE; }
    static bool isHeadsetPresent(int type) { return type != UNKNOW && type != UNDETERMINED; }
    static bool isSecondGenerationDongle(int type) { return type == W12 || type == W35; }

    EquipmentNamespace() = delete;
};
