/*
 * Makes a file executable and starts it detached, giving each failure back as text and success as
 * an empty string; one atomic pointer decides which launcher callers get.
 */
#include "platform/process/InstallerLauncher.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>

#include <unistd.h>

namespace {

std::atomic<InstallerLauncher *> g_installerLauncherForTests{nullptr};

} // namespace

QString InstallerLauncher::startElevated(const QString &path)
{
    qWarning().noquote() << QStringLiteral("elevated start of %1 refused: no elevation on this platform").arg(path);
    return QStringLiteral("no elevation on this platform");
}

QString InstallerLauncher::startDetached(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return QStringLiteral("%1 is not a file").arg(path);
    // Adds the owner's read and execute bits to those already set: mode 0644 becomes 0744.
    QFile installer(path);
    if (!installer.setPermissions(installer.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner))
        return QStringLiteral("%1 cannot be made executable: %2").arg(path, installer.errorString());
    QProcess process;
    // The absolute path keeps the program from being searched in PATH or resolved against the
    // working directory set next.
    process.setProgram(file.absoluteFilePath());
    process.setWorkingDirectory(file.absolutePath());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return QStringLiteral("%1 did not start: %2").arg(path, process.errorString());
    return QString();
}

bool InstallerLauncher::hasRaisedRights() const
{
    return ::geteuid() == 0;
}

InstallerLauncher *InstallerLauncher::instance()
{
    static InstallerLauncher platformLauncher;
    // Loaded on every call, so a replacement counts from the next call on; a pointer fetched
    // earlier still leads to the old launcher.
    InstallerLauncher *replaced = g_installerLauncherForTests.load();
    return replaced ? replaced : &platformLauncher;
}

void InstallerLauncher::setForTests(InstallerLauncher *launcher)
{
    g_installerLauncherForTests.store(launcher);
}
