#include "startup/StartupHooks.h"

#include "core/log/LogLine.h"
#include "startup/App.h"

namespace StartupHooks {

void switchView(const QString &name, const QString &parent)
{
    LOG_LINE(QStringLiteral("switchView %1 in %2: no screens yet").arg(name, parent));
}

void connectExitRequest(App *app, void (App::*slot)())
{
    Q_UNUSED(app)
    Q_UNUSED(slot)
    LOG_LINE(QStringLiteral("exit request: no presenter manager yet"));
}

void startServices()
{
    LOG_LINE(QStringLiteral("background services: none yet"));
}

void teardownServices()
{
}

void teardownScreens()
{
}

} // namespace StartupHooks
