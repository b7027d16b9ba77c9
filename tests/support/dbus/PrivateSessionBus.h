#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A session bus of the test's own: dbus-daemon with a configuration written into a folder of
// the test, listening on a socket in a short temporary folder. start() points
// DBUS_SESSION_BUS_ADDRESS of this process at it, so it must run before the process's
// first session bus call.
class PrivateSessionBus
{
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // False when the daemon could not be started or did not open its socket.
    bool start(const QString &configFolder);
    void stop();
    QString address() const { return m_address; }

private:
    std::unique_ptr<QTemporaryDir> m_socketDir;
    QProcess m_daemon;
    QString m_address;
};
