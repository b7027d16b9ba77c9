#include "startup/StartupHooks.h"

#include "core/log/LogLine.h"

namespace StartupHooks {

void startServices()
{
    LOG_LINE(QStringLiteral("background services: none yet"));
}

void teardownServices()
{
}

} // namespace StartupHooks
