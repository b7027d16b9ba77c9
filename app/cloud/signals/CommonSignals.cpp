/*
 * Creates the shared signal object without a parent that could delete it.
 */
#include "CommonSignals.h"

#include "core/util/Singleton.h"

CommonSignals *CommonSignals::instance()
{
    return Singleton<CommonSignals>::instance();
}

CommonSignals::CommonSignals() : QObject(nullptr) {}
