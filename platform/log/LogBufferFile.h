#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace xlog {

// The appender's buffer mirrored in a file of the cache folder, written with pwrite: what is
// written is in the page cache at once, so it reaches the file even when the process dies
// without closing the appender, and a write the disk refuses comes back as an error code,
// where one through a shared mapping raises SIGBUS (on a full btrfs, which puts a changed
// block elsewhere, or past the end of a file another process cut short). It holds a prefix of
// the records not yet written; records beyond its capacity, appended once it fell behind, or
// refused by the disk are in memory only. The file's blocks are reserved at the open, so
// where the filesystem writes in place no write is refused; a file whose blocks cannot be
// reserved takes no records. Not thread-safe: the appender's mutex guards it.
class LogBufferFile
{
public:
    LogBufferFile() = default;
    LogBufferFile(const LogBufferFile &) = delete;
    LogBufferFile &operator=(const LogBufferFile &) = delete;
    ~LogBufferFile();

    // Opens the file, creating it when missing; returns the records a previous session
    // left in it, which stay in the file until they are dropped as written. A file another
    // running process holds (a second copy of the program) is left to it, and a file whose
    // blocks cannot be reserved takes no records: the buffer then lives in memory only, and
    // error() says why in the second case.
    QByteArray open(const QString &path);
    void close();
    // Whether records appended go into the file.
    bool takesRecords() const { return m_takes; }
    // Why the last open left the buffer in memory only; empty when the file takes records or
    // another process holds it.
    QByteArray error() const { return m_error; }
    // Why the file refused a write since the last call, once per run of refusals; empty when
    // it refused none.
    QByteArray takeWriteError();

    // Called for every record the appender keeps, in order.
    void append(const char *line, int size);
    // The first bytes of the records kept are in the log file.
    void dropWritten(size_t bytes);
    // Bytes of the records not yet written that the file holds.
    size_t used() const { return m_used; }
    // Whether the file holds every record not yet written.
    bool holdsAll() const { return m_used == m_unwritten; }

private:
    // Writes size bytes at offset; false, with the cause noted, when the file refuses them.
    bool writeAt(const char *bytes, size_t size, size_t offset);
    // Writes the header for the given number of record bytes.
    bool writeHeader(size_t used);
    void noteRefusal(int error);

    int m_fd = -1; // holds the lock
    bool m_takes = false;
    std::unique_ptr<char[]> m_held; // the records the file holds, m_used bytes
    QByteArray m_name;
    size_t m_used = 0;      // record bytes in the file, a prefix of those not yet written
    size_t m_unwritten = 0; // record bytes not yet written, in the file or not
    QByteArray m_error;
    QByteArray m_writeError; // not yet taken
    bool m_refusing = false; // the last write was refused
};

} // namespace xlog
