/*
 * Maps touch function values to interface texts through one hash that is filled on first use and
 * shared by all later calls.
 */
#include "TouchFunctionName.h"

#include "device/equipment/EquipmentNamespace.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// Gives the free functions here a tr with a fixed context; renaming that context would detach the
// texts from their translations.
struct Names
{
    Q_DECLARE_TR_FUNCTIONS(TouchFunctionName)
};

QHash<int, QString> buildNames()
{
    using E = EquipmentNamespace;
    return {{E::TFT_PLAY_PAUSE, Names::tr("Play/Pause")},
            {E::TFT_NEXT_SONG, Names::tr("Next")},
            {E::TFT_PREVIOUS_SONG, Names::tr("Previous")},
            {E::TFT_START_RECORD, Names::tr("Start/Stop recording")},
            {E::TFT_SIRI, Names::tr("System assistant")},
            {E::TFT_CLOSE, Names::tr("Disable")},
            {E::TFT_OPEN_CLOSE_MIC, Names::tr("Turn on/off microphone")},
            {E::TFT_INCREASE_VOL, Names::tr("Volume up")},
            {E::TFT_DECREASE_VOL, Names::tr("Volume down")},
            {E::TFT_ANC, Names::tr("Noise canceling control")},
            {E::TFT_ADJUST_VOL, Names::tr("Adjust volume")},
            {E::TFT_NEXT_PRE_SONG, Names::tr("Previous/Next")},
            {E::TFT_HANGUP_INCALL, Names::tr("Answer/Hang up")},
            {E::TFT_BEGIN_RECORD, Names::tr("Start recording")}};
}

} // namespace

QString touchFunctionName(int function)
{
    // The translator has to be installed before the first call, since a later language change
    // doesn't rebuild the hash.
    static const QHash<int, QString> names = buildNames();
    // A missing key gives an empty text and adds no entry.
    return names.value(function);
}
