#pragma once

#include <QObject>

// Enumerations of the account configuration, registered with the meta-object system so
// that every value has a key text (written to logs and, for the interface language, to
// the settings).
class ConfigNamespace
{
    Q_GADGET
public:
    // The part of the configuration model that changed. 5 is not used.
    enum ConfigPropertyID : int {
        APP = 0,
        USER = 1,
        COMMON = 2,
        GROUP = 3,
        GROUP_LEVEL = 4,
        TRANS_LIST = 6,
        TRANSFER = 7,
        TRANSLATE = 8,
        LIVING = 9,
        TRANSLATE_OFFLINE = 10,
        LANGUAGE_BASE_LIST = 11,
        NEW_TRANSFER_LIST = 12,
    };
    Q_ENUM(ConfigPropertyID)

    // The interface language; the value is its position in the interface-language list.
    enum LocalLanguaueType : int {
        EN = 0,
        CN = 1,
        JA = 2,
        CN_CANTONESE = 3,
    };
    Q_ENUM(LocalLanguaueType)

    // The live transcription engine.
    enum TransEngineType : int {
        LURMET = 0,
        MICROSOFT = 1,
    };
    Q_ENUM(TransEngineType)

    // The state of an offline translation job.
    enum TranslateOfflineStatus : int {
        IDLE = 99,
        RUNNING = 0,
        SUCCESS = 1,
        FAIL = 2,
    };
    Q_ENUM(TranslateOfflineStatus)
};
