#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace xlog {

// The appender's buffer mirrored in a file of the cache folder: a shared mapping, so what
// is copied into it reaches the file even when the process ends without closing the
// appender. It holds a prefix of the records not yet written; records beyond its
// capacity are in memory only. Not thread-safe: the appender's mutex guards it.
class LogBufferFile
{
public:
    LogBufferFile() = default;
    LogBufferFile(const LogBufferFile &) = delete;
    LogBufferFile &operator=(const LogBufferFile &) = delete;
    ~LogBufferFile();

    // Maps the file, creating it when missing; returns the records a previous session
    // left in it, which stay in the file until dropWritten. A file another running
    // process holds (a second copy of the program) is left to it: the buffer then lives
    // in memory only.
    QByteArray open(const QString &path);
    void close();

    void append(const char *line, int size);
    // The writer took everything appended so far.
    void batchTaken();
    // The batch taken last is in the log file (or dropped).
    void dropWritten();

private:
    void setUsed(quint32 used);

    int m_fd = -1; // holds the lock
    char *m_map = nullptr;
    size_t m_used = 0;     // record bytes in the file
    size_t m_inFlight = 0; // of them, those the writer is writing
    bool m_full = false;
};

} // namespace xlog
