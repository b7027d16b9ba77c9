/*
 * Runs Xvfb as a child process and learns its display number from the child's standard output.
 * start() launches it, collects output until a whole line is there and turns that line into the
 * DISPLAY text. Once the process has been launched, a failure goes through stop(), so no
 * half-started server stays behind; the destructor ends the process the same way.
 */
#include "support/x11/XvfbServer.h"

#include <QDeadlineTimer>

namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 10000;

} // namespace

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

bool XvfbServer::start()
{
    if (isRunning())
        return true;
    // Otherwise display() would still name an earlier server if this start fails.
    m_display.clear();
    // -displayfd: the server takes the first free display and writes its number to standard
    // output once it takes connections.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("Xvfb did not start: %1").arg(m_process.errorString());
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    // The number may arrive in pieces, so only a newline ends the reading: "1" followed by "2\n"
    // is display 12, not display 1.
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            m_error = m_process.state() == QProcess::NotRunning
                ? QStringLiteral("Xvfb ended with %1 before it took connections").arg(m_process.exitCode())
                : QStringLiteral("Xvfb named no display within %1 ms").arg(kStartTimeoutMs);
            stop();
            return false;
        }
        // Waits only for what is left of the one limit, so output that trickles in cannot extend
        // it.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += m_process.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb named no display: %1").arg(QString::fromLatin1(out.trimmed()));
        stop();
        return false;
    }
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

bool XvfbServer::stop()
{
    if (!isRunning())
        return false;
    m_process.terminate();
    if (!m_process.waitForFinished(kStopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopTimeoutMs);
    }
    return true;
}
