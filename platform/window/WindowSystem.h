#pragma once

#include <functional>

class QWidget;

// What the screens ask of the window system. On Linux, bringing a window to the front is
// raise plus activation: the window manager may refuse the activation (focus-stealing
// prevention), which is no error, the window stays raised. GUI thread only.
class WindowSystem
{
public:
    // Raises the window's top-level window and asks for its activation; false only when
    // there is no window or it is not shown.
    static bool setForegroundWindow(QWidget *window);

    // Whether a system tray is there to hold a tray icon.
    static bool isSystemTrayAvailable();
    // Replaces the tray check (tests run both paths); an empty function restores the real one.
    static void setTrayCheckForTesting(std::function<bool()> check);

    WindowSystem() = delete;

private:
    static std::function<bool()> &trayCheck();
};
