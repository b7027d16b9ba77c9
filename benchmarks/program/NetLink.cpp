/*
 * Builds a small network for the process by running the ip tool one step at a time.
 * enterPrivateNetwork() has to come first, because setUp() and setCarrier() act on whatever
 * namespace the process is in.
 */
#include "NetLink.h"

#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sched.h>

namespace {

const QString kNear = QStringLiteral("bench0");
const QString kFar = QStringLiteral("bench1");

bool ip(const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"), arguments);
    // A command that has not ended within 10 s counts as failed, and the QProcess destructor then
    // kills it.
    if (process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *error = QStringLiteral("ip %1: %2").arg(arguments.join(QLatin1Char(' ')),
                                              process.error() == QProcess::FailedToStart
                                                  ? QStringLiteral("not started")
                                                  : QString::fromLocal8Bit(process.readAll()).trimmed());
    return false;
}

} // namespace

namespace NetLink {

bool enterPrivateNetwork(QString *error)
{
    // unshare moves only the calling thread; threads and child processes made later, the ip runs
    // among them, inherit the namespace.
    if (::unshare(CLONE_NEWNET) == 0)
        return true;
    *error = QStringLiteral("unshare(CLONE_NEWNET): %1 (a network namespace needs root)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool setUp(QString *error)
{
    // The chain stops at the first failure and leaves the earlier steps in place. The far end
    // comes up last: a veth end has carrier only while its peer is up.
    return ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}, error)
        && ip({QStringLiteral("link"), QStringLiteral("add"), kNear, QStringLiteral("type"), QStringLiteral("veth"),
               QStringLiteral("peer"), QStringLiteral("name"), kFar},
              error)
        && ip({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.77.0.1/24"), QStringLiteral("dev"), kNear}, error)
        && ip({QStringLiteral("link"), QStringLiteral("set"), kNear, QStringLiteral("up")}, error) && setCarrier(true, error);
}

bool setCarrier(bool on, QString *error)
{
    return ip({QStringLiteral("link"), QStringLiteral("set"), kFar, on ? QStringLiteral("up") : QStringLiteral("down")}, error);
}

} // namespace NetLink
