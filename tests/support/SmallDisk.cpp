/*
 * Puts a tmpfs or a loop-mounted btrfs image over a folder, or binds a folder read-only over
 * itself, and uses up the mounted space with a ballast file. The process must enter its own mount
 * namespace first; how that went is kept in function-local statics, which whyNot() turns into a
 * reason and canMount() into the object's error. An object holds one mount until it is destroyed:
 * m_dir, m_mounted and m_bound are set after a mount call succeeded, and the ballast methods and
 * the destructor go by them.
 */
#include "support/SmallDisk.h"

#include "support/LoopDevice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr const char kBallast[] = "/.ballast";
constexpr qint64 kSmallestBtrfs = 128 * 1024 * 1024;

QString &entryError()
{
    // This first text answers why() in a process that never called enterPrivateMounts().
    static QString error = QStringLiteral("the process did not try to enter a private mount namespace");
    return error;
}

bool &entered()
{
    static bool value = false;
    return value;
}

// Entered as root, not through a user namespace: only then can a block device be mounted.
bool &enteredAsRoot()
{
    static bool value = false;
    return value;
}

QString mkfsBtrfs()
{
    // An ordinary user's PATH often leaves out the sbin folders, so they are searched second.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs"));
    return onPath.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs"),
                                                             {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                            : onPath;
}

QString errnoText(const char *what)
{
    // Reads errno, so it has to be called straight after the failed call, before another one
    // overwrites the value.
    return QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel takes an id map in a single write, so a short write counts as a failure and is
    // not continued.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Appends zeros to fd until the filesystem refuses them or limit bytes are written; the
// bytes written.
qint64 writeUntilRefused(int fd, qint64 limit)
{
    static const char zeros[64 * 1024] = {};
    qint64 written = 0;
    while (written < limit) {
        // The last chunk shrinks to what the limit leaves: a limit of 100000 is written as 65536
        // and then 34464 bytes.
        const size_t chunk = size_t(qMin<qint64>(qint64(sizeof zeros), limit - written));
        const ssize_t n = ::write(fd, zeros, chunk);
        // A short write is counted and the loop tries again, so it ends at the write that takes
        // nothing at all.
        if (n <= 0)
            break;
        written += n;
    }
    ::fsync(fd);
    return written;
}

} // namespace

bool SmallDisk::enterPrivateMounts()
{
    if (entered())
        return true;
    // Read before unshare: inside a new user namespace without id maps both calls would give the
    // overflow id instead.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        // Put into words now, because the second attempt overwrites errno and the error names both
        // failures.
        const QString asRoot = errnoText("unshare(CLONE_NEWNS)");
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            entryError() = asRoot + QStringLiteral("; ") + errnoText("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            return false;
        }
        // Without privileges the kernel refuses a gid_map until setgroups has been denied.
        writeProcFile("/proc/self/setgroups", "deny");
        // Maps the one id onto itself, so uid 1000 writes "1000 1000 1" and files keep their owner
        // inside the namespace.
        if (!writeProcFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1")) {
            entryError() = errnoText("writing the user namespace's id maps");
            return false;
        }
    } else {
        enteredAsRoot() = true;
    }
    // Mounts made here must not reach the parent namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        entryError() = errnoText("making the mounts private");
        return false;
    }
    // Set last, so a namespace whose mounts still reach the parent does not count as entered.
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

QString SmallDisk::whyNot(Kind kind)
{
    if (!entered())
        return QStringLiteral("no private mount namespace: ") + why();
    // A tmpfs needs no more than the namespace; the checks below concern btrfs.
    if (kind == Kind::Tmpfs)
        return {};
    if (!enteredAsRoot())
        return QStringLiteral("no btrfs disk: mounting a block device needs root, not a user namespace");
    if (mkfsBtrfs().isEmpty())
        return QStringLiteral("no btrfs disk: mkfs.btrfs not found (package btrfs-progs)");
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0)
        return QStringLiteral("no btrfs disk: no loop device, ") + errnoText("opening /dev/loop-control");
    ::close(control);
    QFile filesystems(QStringLiteral("/proc/filesystems"));
    // The tab and the line feed match the whole name in its column, not a longer name that merely
    // contains it.
    if (!filesystems.open(QIODevice::ReadOnly) || !filesystems.readAll().contains("\tbtrfs\n"))
        return QStringLiteral("no btrfs disk: the kernel has no btrfs (not in /proc/filesystems)");
    return {};
}

qint64 SmallDisk::smallestBytes(Kind kind)
{
    return kind == Kind::Btrfs ? kSmallestBtrfs : 0;
}

SmallDisk::~SmallDisk()
{
    // Detaching works even while files on the mount are open; the filesystem itself goes when the
    // last of them is closed.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    if (!m_image.isEmpty())
        QFile::remove(m_image); // the loop device lets go of it once the mount is gone
}

bool SmallDisk::canMount(Kind kind)
{
    const QString reason = whyNot(kind);
    if (!reason.isEmpty()) {
        m_error = reason;
        return false;
    }
    // A second mount would overwrite m_dir, and the destructor would then no longer find the first
    // one.
    if (m_mounted) {
        m_error = QStringLiteral("already mounted on ") + m_dir;
        return false;
    }
    return true;
}

bool SmallDisk::mount(const QString &dir, qint64 bytes, Kind kind, int files)
{
    if (!canMount(kind))
        return false;
    QDir().mkpath(dir);
    // The files limit is not passed on, as it becomes a tmpfs option below.
    if (kind == Kind::Btrfs)
        return mountBtrfs(dir, bytes);
    // With bytes 1048576 and files 3 the options read "size=1048576,mode=0700,nr_inodes=4"; files
    // 0 gives nr_inodes=1, which the root folder uses up.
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

bool SmallDisk::mountBtrfs(const QString &dir, qint64 bytes)
{
    if (bytes < kSmallestBtrfs) {
        m_error = QStringLiteral("a btrfs disk of %1 bytes is below the smallest, %2").arg(bytes).arg(kSmallestBtrfs);
        return false;
    }
    // Cleaning drops a trailing slash, so "/t/disk/" gives "/t/disk.btrfs" beside the folder and
    // not a file inside it, which the mount would cover. The name is stored before the file
    // exists, so the destructor also removes the image after a failure further down.
    m_image = QDir::cleanPath(dir) + QStringLiteral(".btrfs");
    QFile image(m_image);
    // Resizing sets the length without writing the bytes, so the image takes up little room where
    // the filesystem supports sparse files.
    if (!image.open(QIODevice::WriteOnly | QIODevice::Truncate) || !image.resize(bytes)) {
        m_error = QStringLiteral("making the image %1 failed: %2").arg(m_image, image.errorString());
        return false;
    }
    image.close();
    QProcess mkfs;
    mkfs.setProcessChannelMode(QProcess::MergedChannels);
    mkfs.start(mkfsBtrfs(), {QStringLiteral("-q"), QStringLiteral("-f"), m_image});
    // Waits without a time limit. The first check also catches a program that did not start, the
    // second a crash, the third an error mkfs.btrfs reports itself.
    if (!mkfs.waitForFinished(-1) || mkfs.exitStatus() != QProcess::NormalExit || mkfs.exitCode() != 0) {
        m_error = QStringLiteral("mkfs.btrfs %1 failed: %2 %3")
                      .arg(m_image, mkfs.errorString(), QString::fromLocal8Bit(mkfs.readAll()));
        return false;
    }
    LoopDevice loop; // held until the mount holds it
    if (!loop.attach(m_image)) {
        m_error = loop.error();
        return false;
    }
    if (::mount(QFile::encodeName(loop.path()).constData(), QFile::encodeName(dir).constData(), "btrfs",
                MS_NOSUID | MS_NODEV, nullptr)
        != 0) {
        m_error = errnoText("mounting a btrfs image");
        return false;
    }
    m_dir = dir;
    m_mounted = true;
    return true;
}

bool SmallDisk::bindReadOnly(const QString &dir)
{
    if (!canMount(Kind::Tmpfs))
        return false;
    QDir().mkpath(dir);
    const QByteArray path = QFile::encodeName(dir);
    // Binding the folder onto itself gives it a mount of its own, so read-only can apply to it and
    // leave the surrounding filesystem writable.
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = errnoText("binding the folder");
        return false;
    }
    // Recorded before the remount: if that fails, the bind is already in place and the destructor
    // has to undo it.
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

int SmallDisk::openBallast() const
{
    if (!m_mounted || m_bound)
        return -1;
    // Appending lets a later call add to the ballast already there instead of writing over it.
    return ::open(QFile::encodeName(m_dir + QLatin1String(kBallast)).constData(),
                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

bool SmallDisk::fill()
{
    const int fd = openBallast();
    if (fd < 0)
        return false;
    // btrfs takes more after a sync has put the writes before in place and let go of what
    // it held back for them; full is when a sync frees nothing more.
    bool full = false;
    // A round that still wrote something is followed by another, so a tmpfs needs at least two:
    // one to fill it and one that writes 0 bytes. If all 16 rounds wrote something, the disk does
    // not count as full.
    for (int round = 0; round < 16 && !full; ++round)
        full = writeUntilRefused(fd, std::numeric_limits<qint64>::max()) == 0;
    // What else was written lies on the disk now, as after any longer run: a changed block of
    // it needs room again.
    ::syncfs(fd);
    ::close(fd);
    return full;
}

bool SmallDisk::fillLeaving(qint64 freeBytes)
{
    const int fd = openBallast();
    if (fd < 0)
        return false;
    // With 10 MiB free and 4 MiB asked for, 6 MiB are written. When less than that is free
    // already, the difference is negative and becomes 0. The parameter hides the method of the
    // same name, hence this->.
    writeUntilRefused(fd, qMax<qint64>(0, this->freeBytes() - freeBytes));
    ::close(fd);
    return this->freeBytes() <= freeBytes;
}

void SmallDisk::release()
{
    if (!m_mounted || m_bound)
        return;
    QFile::remove(m_dir + QLatin1String(kBallast));
    // btrfs frees the ballast's blocks only when the transaction that removed it commits.
    const int fd = ::open(QFile::encodeName(m_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs info {};
    // f_bavail leaves out blocks reserved for root, and f_frsize is the unit it counts in: 256
    // blocks of 4096 bytes give 1048576.
    if (!m_mounted || ::statvfs(QFile::encodeName(m_dir).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
