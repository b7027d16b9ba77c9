#include "platform/log/LogBufferFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xlog {

namespace {

// "VXB1", the number of record bytes that follow (32 bits, host order), the records.
const char kMagic[4] = {'V', 'X', 'B', '1'};
constexpr size_t kHeader = 8;
constexpr size_t kCapacity = 256 * 1024;
constexpr size_t kSize = kHeader + kCapacity;

QByteArray bufferErrorText(int error)
{
    char text[128];
    return QByteArray(::strerror_r(error, text, sizeof text));
}

// Reads the records a previous session left in a file of the given size into left; true
// when the file opens with a header that counts them, false (left empty) when its header
// is missing or does not fit the file.
bool readLeft(int fd, off_t size, QByteArray *left)
{
    left->clear();
    char header[kHeader];
    if (size < off_t(kHeader) || ::pread(fd, header, kHeader, 0) != ssize_t(kHeader)
        || std::memcmp(header, kMagic, 4) != 0)
        return false;
    quint32 used = 0;
    std::memcpy(&used, header + 4, sizeof used);
    if (used > kCapacity || off_t(kHeader + used) > size)
        return false;
    QByteArray records(int(used), Qt::Uninitialized);
    if (::pread(fd, records.data(), used, off_t(kHeader)) != ssize_t(used))
        return false;
    *left = records;
    return true;
}

} // namespace

LogBufferFile::~LogBufferFile()
{
    close();
}

QByteArray LogBufferFile::open(const QString &path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = "cannot open " + name + ": " + bufferErrorText(errno);
        return {};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd); // another copy's buffer
        return {};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        m_error = "cannot read " + name + ": " + bufferErrorText(errno);
        ::close(fd);
        return {};
    }
    QByteArray left;
    // Every block of the file, also the holes of a file kept from an earlier start, is
    // reserved before a record is written into it.
    const int reserve = ::posix_fallocate(fd, 0, off_t(kSize));
    if (reserve != 0) {
        m_error = "cannot reserve " + QByteArray::number(qulonglong(kSize)) + " bytes for " + name + ": "
                  + bufferErrorText(reserve);
        if (info.st_size < off_t(kSize))
            ::ftruncate(fd, info.st_size); // frees what the failed reservation took
        readLeft(fd, info.st_size, &left);
        if (left.isEmpty()) {
            ::close(fd);
            return {};
        }
        // Kept, locked, until its records are written.
        m_fd = fd;
        m_used = m_unwritten = size_t(left.size());
        return left;
    }
    m_fd = fd;
    m_name = name;
    // A kept header is left as it is: where the filesystem puts a changed block elsewhere, a
    // full disk refuses to change it.
    if (!readLeft(fd, off_t(kSize), &left) && !writeHeader(0)) {
        const QByteArray error = takeWriteError();
        close();
        m_error = error;
        return {};
    }
    if (!m_held)
        m_held.reset(new char[kCapacity]);
    std::memcpy(m_held.get(), left.constData(), size_t(left.size()));
    m_used = m_unwritten = size_t(left.size());
    m_takes = true;
    return left;
}

void LogBufferFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_takes = false;
    m_name.clear();
    m_used = 0;
    m_unwritten = 0;
    m_error.clear();
    m_writeError.clear();
    m_refusing = false;
}

QByteArray LogBufferFile::takeWriteError()
{
    QByteArray error;
    error.swap(m_writeError);
    return error;
}

void LogBufferFile::append(const char *line, int size)
{
    const bool inOrder = holdsAll();
    m_unwritten += size_t(size);
    // A record goes into the file only right after the one before it: no gap.
    if (!m_takes || !inOrder || m_used + size_t(size) > kCapacity)
        return;
    // The record, then the count that takes it in: a process that dies between the two
    // leaves the records before it. A record the file refuses stays in memory only, and so
    // does every later one until the log file has taken it.
    if (!writeAt(line, size_t(size), kHeader + m_used) || !writeHeader(m_used + size_t(size)))
        return;
    std::memcpy(m_held.get() + m_used, line, size_t(size));
    m_used += size_t(size);
}

void LogBufferFile::dropWritten(size_t bytes)
{
    bytes = qMin(bytes, m_unwritten);
    m_unwritten -= bytes;
    if (m_used == 0 || bytes == 0)
        return;
    const size_t before = m_used;
    const size_t rest = before - qMin(bytes, before);
    if (!m_takes) {
        // The records a previous session left, read but not taken: once all of them are in
        // the log file, the file is emptied so the next start does not write them again.
        m_used = rest;
        if (rest == 0)
            ::ftruncate(m_fd, 0);
        return;
    }
    // The file counts no record while the rest moves to the front, so a process that dies
    // meanwhile leaves none twice.
    m_used = 0;
    if (!writeHeader(0)) {
        // Cutting the file needs no block; the next record writes the header again.
        if (::ftruncate(m_fd, 0) != 0)
            noteRefusal(errno);
        return;
    }
    if (rest == 0)
        return;
    std::memmove(m_held.get(), m_held.get() + (before - rest), rest);
    if (writeAt(m_held.get(), rest, kHeader) && writeHeader(rest))
        m_used = rest;
}

bool LogBufferFile::writeAt(const char *bytes, size_t size, size_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, bytes, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            noteRefusal(n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += n;
        size -= size_t(n);
        offset += size_t(n);
    }
    m_refusing = false;
    return true;
}

bool LogBufferFile::writeHeader(size_t used)
{
    char header[kHeader];
    std::memcpy(header, kMagic, 4);
    const quint32 value = quint32(used);
    std::memcpy(header + 4, &value, sizeof value);
    return writeAt(header, kHeader, 0);
}

void LogBufferFile::noteRefusal(int error)
{
    if (m_refusing)
        return;
    m_refusing = true;
    m_writeError = "cannot write " + m_name + ": " + bufferErrorText(error);
}

} // namespace xlog
