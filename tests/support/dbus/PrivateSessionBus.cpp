/*
 * Runs a dbus-daemon as a child process for as long as the object lives. start() makes the socket
 * folder, writes a configuration that names the socket, launches the daemon and waits for the
 * socket to appear before it publishes the address. stop() ends the daemon first and then deletes
 * the folder.
 */
#include "support/dbus/PrivateSessionBus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

PrivateSessionBus::~PrivateSessionBus()
{
    stop();
}

bool PrivateSessionBus::start(const QString &configFolder)
{
    // A unix socket path must stay short: the test folders are too deep for it.
    m_socketDir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/nerbo-bus-XXXXXX"));
    if (!m_socketDir->isValid())
        return false;
    const QString socket = m_socketDir->filePath(QStringLiteral("bus"));
    const QString configPath = QDir(configFolder).filePath(QStringLiteral("session.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write(QStringLiteral(
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig>\n"
                     "  <type>session</type>\n"
                     "  <listen>unix:path=%1</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n"
                     "    <allow own=\"*\"/>\n"
                     "  </policy>\n"
                     "</busconfig>\n")
                     .arg(socket)
                     .toUtf8());
    config.close();
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays the process that m_daemon started, so state() and terminate()
    // act on the daemon itself.
    m_daemon.setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile")});
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000))
        return false;
    // waitForStarted() only tells that the process runs; the socket file shows that it listens. A
    // daemon that exits early, say over its configuration, ends the wait at once instead of after
    // 5 seconds.
    const QDeadlineTimer deadline(5000);
    while (!QFileInfo::exists(socket)) {
        if (deadline.hasExpired() || m_daemon.state() != QProcess::Running)
            return false;
        QThread::msleep(10);
    }
    m_address = QStringLiteral("unix:path=") + socket;
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return true;
}

void PrivateSessionBus::stop()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // A daemon that ignores terminate() for 3 seconds is killed, and its end is awaited before
        // the socket folder goes.
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
    m_socketDir.reset();
}
