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

    // Whether the window system shows translucent windows over others (a compositor runs):
    // on X11 the compositing manager's presence, true on the other window systems that
    // compose (Wayland, Windows, macOS, offscreen pictures), false on bare frame buffers.
    static bool isTranslucencyAvailable();
    // Replaces that answer (tests run both paths); an empty function restores the real one.
    static void setTranslucencyCheckForTesting(std::function<bool()> check);

    // The edge band a pointer is in, for windows that the user widens by their side edges.
    enum class EdgeHit { None, Left, Right };
    static constexpr int EdgeBandPx = 4;

    // Left when left <= x < left + EdgeBandPx, else Right when right - EdgeBandPx <= x < right
    // (right is one past the window's last column), else None; always None when the window is
    // not resizable (fixed width or maximised). Pure.
    static EdgeHit edgeHitTest(int x, int left, int right, bool resizable);
    // Hands a resize by that edge to the window system; false for None, a window without a
    // native window, or a window system that cannot resize (logged).
    static bool startEdgeResize(QWidget *window, EdgeHit edge);

    WindowSystem() = delete;

private:
    static std::function<bool()> &trayCheck();
    static std::function<bool()> &translucencyCheck();
};
