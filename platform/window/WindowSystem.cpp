/*
 * Answers questions about the desktop and passes on requests to raise or resize a window. The tray
 * and translucency answers come from a replaceable function when one is set, otherwise from the
 * real system. For a resize, edgeHitTest first picks the edge from the pointer position, then
 * startEdgeResize hands that edge over.
 */
#include "platform/window/WindowSystem.h"

#include <QDebug>
#include <QGuiApplication>
#include <QX11Info>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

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
    // Built on first use and returned by reference, so the setter's assignment changes what later
    // checks see.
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

std::function<bool()> &WindowSystem::translucencyCheck()
{
    static std::function<bool()> check;
    return check;
}

bool WindowSystem::isTranslucencyAvailable()
{
    const std::function<bool()> &check = translucencyCheck();
    if (check)
        return check();
    const QString platform = QGuiApplication::platformName();
    // QX11Info is meaningful only on X11, hence the name test first. The answer is not cached and
    // follows a compositor that starts or stops.
    if (platform == QLatin1String("xcb"))
        return QX11Info::isCompositingManagerRunning();
    return !(platform == QLatin1String("linuxfb") || platform == QLatin1String("vnc")
             || platform.startsWith(QLatin1String("eglfs")) || platform == QLatin1String("minimal"));
}

void WindowSystem::setTranslucencyCheckForTesting(std::function<bool()> check)
{
    translucencyCheck() = std::move(check);
}

WindowSystem::EdgeHit WindowSystem::edgeHitTest(int x, int left, int right, bool resizable)
{
    if (!resizable)
        return EdgeHit::None;
    // With left 0 and right 100, x 0 to 3 is Left, 96 to 99 is Right and 100 is None. In a window
    // narrower than two bands they overlap and Left wins.
    if (x >= left && x < left + EdgeBandPx)
        return EdgeHit::Left;
    if (x >= right - EdgeBandPx && x < right)
        return EdgeHit::Right;
    return EdgeHit::None;
}

bool WindowSystem::startEdgeResize(QWidget *window, EdgeHit edge)
{
    if (!window || edge == EdgeHit::None)
        return false;
    // Null until the top-level widget has a native window, for instance before it is first shown.
    QWindow *native = window->window()->windowHandle();
    if (!native)
        return false;
    if (native->startSystemResize(edge == EdgeHit::Left ? Qt::LeftEdge : Qt::RightEdge))
        return true;
    qWarning() << "window resize by an edge refused by the window system";
    return false;
}
