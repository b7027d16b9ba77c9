#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr const char kBallast[] = "/.ballast";

QString &entryError()
{
    static QString error = QStringLiteral("the process did not try to enter a private mount namespace");
    return error;
}

bool &entered()
{
    static bool value = false;
    return value;
}

QString errnoText(const char *what)
{
    return QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Appends zeros to fd until the filesystem refuses them or limit bytes are written.
void writeUntilRefused(int fd, qint64 limit)
{
    static const char zeros[64 * 1024] = {};
    qint64 written = 0;
    while (written < limit) {
        const size_t chunk = size_t(qMin<qint64>(qint64(sizeof zeros), limit - written));
        const ssize_t n = ::write(fd, zeros, chunk);
        if (n <= 0)
            break;
        written += n;
    }
    ::fsync(fd);
}

} // namespace

bool SmallDisk::enterPrivateMounts()
{
    if (entered())
        return true;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        const QString asRoot = errnoText("unshare(CLONE_NEWNS)");
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            entryError() = asRoot + QStringLiteral("; ") + errnoText("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            return false;
        }
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1")) {
            entryError() = errnoText("writing the user namespace's id maps");
            return false;
        }
    }
    // Mounts made here must not reach the parent namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        entryError() = errnoText("making the mounts private");
        return false;
    }
    entered() = true;
    entryError().clear();
    return true;
}

bool SmallDisk::available()
{
    return entered();
}

QString SmallDisk::why()
{
    return entryError();
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
}

bool SmallDisk::canMount()
{
    if (!entered()) {
        m_error = QStringLiteral("no private mount namespace: ") + why();
        return false;
    }
    if (m_mounted) {
        m_error = QStringLiteral("already mounted on ") + m_dir;
        return false;
    }
    return true;
}

bool SmallDisk::mount(const QString &dir, qint64 bytes, int files)
{
    if (!canMount())
        return false;
    QDir().mkpath(dir);
    QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // The root counts as one.
    if (files >= 0)
        options += ",nr_inodes=" + QByteArray::number(files + 1);
    if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_error = errnoText("mounting a tmpfs");
        return false;
    }
    m_dir = dir;
    m_mounted = true;
    return true;
}

bool SmallDisk::bindReadOnly(const QString &dir)
{
    if (!canMount())
        return false;
    QDir().mkpath(dir);
    const QByteArray path = QFile::encodeName(dir);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = errnoText("binding the folder");
        return false;
    }
    m_dir = dir;
    m_mounted = true;
    m_bound = true;
    // A bind takes read-only only from a remount.
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        m_error = errnoText("remounting the bind read-only");
        return false;
    }
    return true;
}

bool SmallDisk::fill()
{
    return fillLeaving(0);
}

bool SmallDisk::fillLeaving(qint64 freeBytes)
{
    if (!m_mounted || m_bound)
        return false;
    const int fd = ::open(QFile::encodeName(m_dir + QLatin1String(kBallast)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    writeUntilRefused(fd, qMax<qint64>(0, this->freeBytes() - freeBytes));
    ::close(fd);
    return this->freeBytes() <= freeBytes;
}

void SmallDisk::release()
{
    if (m_mounted && !m_bound)
        QFile::remove(m_dir + QLatin1String(kBallast));
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs info {};
    if (!m_mounted || ::statvfs(QFile::encodeName(m_dir).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
