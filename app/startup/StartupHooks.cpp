/*
 * Starting writes one log line; tearing down does nothing at all.
 */
#include "startup/StartupHooks.h"

#include "core/log/LogLine.h"

namespace StartupHooks {

void startAiServices()
{
    LOG_LINE(QStringLiteral("to-do and summary services: none yet"));
}

void teardownAiServices()
{
}

} // namespace StartupHooks
