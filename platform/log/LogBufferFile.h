#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace xlog {

// The appender's buffer mirrored in a file of the cache folder: a shared mapping, so what
// is copied into it reaches the file even when the process ends without closing the
// appender. It holds a prefix of the records not yet written; records beyond its
// capacity, or appended once it fell behind, are in memory only. The file's blocks are
// reserved before it is mapped, so no write into the mapping can fault on a full disk;
// when they cannot be, the buffer lives in memory only. Not thread-safe: the appender's
// mutex guards it.
class LogBufferFile
{
public:
    LogBufferFile() = default;
    LogBufferFile(const LogBufferFile &) = delete;
    LogBufferFile &operator=(const LogBufferFile &) = delete;
    ~LogBufferFile();

    // Maps the file, creating it when missing; returns the records a previous session
    // left in it, which stay in the file until they are dropped as written. A file another
    // running process holds (a second copy of the program) is left to it, and a file whose
    // blocks cannot be reserved is not mapped: the buffer then lives in memory only, and
    // error() says why in the second case.
    QByteArray open(const QString &path);
    void close();
    bool isMapped() const { return m_map != nullptr; }
    // Why the last open left the buffer in memory only; empty when it mapped the file or
    // another process holds it.
    QByteArray error() const { return m_error; }

    // Called for every record the appender keeps, in order.
    void append(const char *line, int size);
    // The first bytes of the records kept are in the log file.
    void dropWritten(size_t bytes);
    // Bytes of the records not yet written that the file holds.
    size_t used() const { return m_used; }
    // Whether the file holds every record not yet written.
    bool holdsAll() const { return m_used == m_unwritten; }

private:
    void setUsed(size_t used);

    int m_fd = -1; // holds the lock
    char *m_map = nullptr;
    size_t m_used = 0;      // record bytes in the file, a prefix of those not yet written
    size_t m_unwritten = 0; // record bytes not yet written, in the file or not
    QByteArray m_error;
};

} // namespace xlog
