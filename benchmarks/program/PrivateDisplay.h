#pragma once

#include <QString>

#include <sys/types.h>

// A private X server (Xvfb on a display number it picks itself) with a window manager
// (openbox) on it, so that windows are framed, stacked, minimised and exposed as on a
// desktop. Both are ended by their pids in stop() and the destructor; their processes stay
// in the caller's process group. Used from one thread.
class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // Starts both and waits until the window manager runs; false, with the reason in
    // error(), when one does not come up. folder holds their logs.
    bool start(const QString &folder, int width, int height);
    void stop();

    // ":N"; empty before start().
    QString display() const { return m_display; }
    // The X server's pid; -1 when it is not running.
    qint64 serverPid() const { return m_server; }
    QString error() const { return m_error; }

private:
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    QString m_display;
    QString m_error;
};
