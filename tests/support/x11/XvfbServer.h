#pragma once

#include <QProcess>
#include <QString>

// A private X server for one test: Xvfb on a display number it picks itself among the free
// ones, reachable only through its local socket, so neither the user's display nor a parallel
// test run is touched. The destructor ends it. Used from the test's main thread only.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();

    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Starts the server and waits until it takes connections. False, with the reason in
    // error(), when it does not come up.
    bool start();
    // Ends the server as a session's end does (SIGTERM, SIGKILL if it lingers) and waits
    // until it is gone; its clients lose their connection. False when it was not running.
    bool stop();
    bool isRunning() const;

    // The DISPLAY text of the server (":N"); empty until it started.
    QString display() const { return m_display; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_display;
    QString m_error;
};
