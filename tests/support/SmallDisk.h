#pragma once

#include "support/TestMain.h"

#include <QMetaType>
#include <QString>

// A small filesystem mounted over a test's folder, so that the code under test meets a disk
// that is really full: writes come back short, flushes fail and SQLite answers "database or
// disk is full"; or, out of inodes or bound read-only, a folder that takes no new file. A
// tmpfs, which writes a changed block in place, or a btrfs image on a loop device, which puts
// a changed block elsewhere and so needs a free block for every write, also one into a file
// whose blocks were reserved. The mount lives in a mount namespace of the test process's own,
// entered by enterPrivateMounts() before any thread starts (as root, or through an
// unprivileged user namespace, where only a tmpfs can be had); nothing outside the process
// sees it. Made and used on one thread.
class SmallDisk
{
public:
    enum class Kind { Tmpfs, Btrfs };

    SmallDisk() = default;
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    ~SmallDisk();

    // Called first in main, before the application object and every thread: moves the
    // process into a private mount namespace. Returns false when neither root nor a user
    // namespace allows it; available() then says why.
    static bool enterPrivateMounts();
    // True once enterPrivateMounts succeeded; why() says why not.
    static bool available();
    static QString why();
    // Why a disk of the kind cannot be mounted here (no private mount namespace; for btrfs
    // also no root, no mkfs.btrfs, no loop device or no btrfs in the kernel); empty when it can.
    static QString whyNot(Kind kind);
    // The smallest size mount() takes for the kind: mkfs.btrfs makes no smaller filesystem in
    // its usual layout.
    static qint64 smallestBytes(Kind kind);

    // Mounts a filesystem of the kind and size over dir (made when missing); a btrfs image
    // lies beside dir. A tmpfs takes at most files files and folders when files is not
    // negative (0: none, as a disk out of inodes). False when it cannot; error() then says why.
    bool mount(const QString &dir, qint64 bytes, Kind kind = Kind::Tmpfs, int files = -1);
    // Binds dir (made when missing) over itself read-only: it keeps what it holds and takes
    // no new file. False when it cannot; error() then says why. Not filled.
    bool bindReadOnly(const QString &dir);
    QString error() const { return m_error; }
    QString dir() const { return m_dir; }

    // Fills what is left of the disk with a ballast file, until a write straight after a
    // sync is refused, and syncs the disk. True when the disk is then full; false on a
    // read-only bind.
    bool fill();
    // Leaves only the given number of bytes free (rounded down to whole blocks); a tmpfs
    // only, whose free bytes are exact.
    bool fillLeaving(qint64 freeBytes);
    // Removes the ballast and syncs: the disk has room again.
    void release();
    // Bytes the filesystem still has for an ordinary writer, as it counts them.
    qint64 freeBytes() const;

private:
    // False, with error() set, when a disk of the kind cannot be had or one is mounted already.
    bool canMount(Kind kind);
    bool mountBtrfs(const QString &dir, qint64 bytes);
    // The ballast file opened for appending; -1 when nothing is mounted to fill.
    int openBallast() const;

    QString m_dir;
    QString m_image; // a btrfs disk's
    QString m_error;
    bool m_mounted = false;
    bool m_bound = false; // a read-only bind, not a tmpfs
};

Q_DECLARE_METATYPE(SmallDisk::Kind)

// A test entry like NERBO_TEST_MAIN that first enters a private mount namespace, so the test
// can mount SmallDisks. Tests that need one skip with SmallDisk::why() when it failed.
#define NERBO_TEST_MAIN_WITH_SMALL_DISKS(TestClass) NERBO_TEST_MAIN_AFTER(SmallDisk::enterPrivateMounts(), TestClass)
