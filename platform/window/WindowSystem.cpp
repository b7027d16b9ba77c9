#include "platform/window/WindowSystem.h"

#include <QSystemTrayIcon>
#include <QWidget>

bool WindowSystem::setForegroundWindow(QWidget *window)
{
    if (!window)
        return false;
    QWidget *top = window->window();
    if (!top->isVisible())
        return false;
    top->raise();
    top->activateWindow();
    return true;
}

std::function<bool()> &WindowSystem::trayCheck()
{
    static std::function<bool()> check;
    return check;
}

bool WindowSystem::isSystemTrayAvailable()
{
    const std::function<bool()> &check = trayCheck();
    return check ? check() : QSystemTrayIcon::isSystemTrayAvailable();
}

void WindowSystem::setTrayCheckForTesting(std::function<bool()> check)
{
    trayCheck() = std::move(check);
}
