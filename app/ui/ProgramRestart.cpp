/*
 * Holds the restart sequence and a replaceable handler that runs in its place.
 */
#include "ui/ProgramRestart.h"

#include "core/log/LogLine.h"

#include <QApplication>
#include <QWidget>

namespace ProgramRestart {

namespace {
std::function<void(int)> &restartHandler()
{
    static std::function<void(int)> handler;
    return handler;
}
} // namespace

void restart()
{
    LOG_LINE(QStringLiteral("restart with exit code %1").arg(ExitCode));
    if (restartHandler()) {
        restartHandler()(ExitCode);
        return;
    }
    // The result is not looked at: the event loop is left even when a window refuses to close.
    QApplication::closeAllWindows();
    QCoreApplication::exit(ExitCode);
}

void setHandlerForTests(std::function<void(int)> handler)
{
    restartHandler() = std::move(handler);
}

} // namespace ProgramRestart
