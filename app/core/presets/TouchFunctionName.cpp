/*
 * Turns a touch function number into its translated display name through a hash table built on the
 * first lookup. A number outside the table yields an empty string.
 */
#include "TouchFunctionName.h"

#include <QCoreApplication>
#include <QHash>

namespace {

struct Names
{
    Q_DECLARE_TR_FUNCTIONS(TouchFunctionName)
};

QHash<int, QString> buildNames()
{
    return {{1, Names::tr("Play/Pause")},
            {2, Names::tr("Next")},
            {3, Names::tr("Previous")},
            {4, Names::tr("Start/Stop recording")},
            {5, Names::tr("System assistant")},
            {6, Names::tr("Disable")},
            {7, Names::tr("Turn on/off microphone")},
            {8, Names::tr("Volume up")},
            {9, Names::tr("Volume down")},
            {10, Names::tr("Noise canceling control")},
            {11, Names::tr("Adjust volume")},
            {12, Names::tr("Previous/Next")},
            {13, Names::tr("Answer/Hang up")},
            {0xFF04, Names::tr("Start recording")}};
}

} // namespace

QString touchFunctionName(int function)
{
    // Built once, so the texts keep the language of the translator installed at the first call.
    static const QHash<int, QString> names = buildNames();
    return names.value(function);
}
