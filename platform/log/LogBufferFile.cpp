#include "platform/log/LogBufferFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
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

// The records a previous session left in a file of the given size, read without mapping it.
QByteArray readLeft(int fd, off_t size)
{
    char header[kHeader];
    if (size < off_t(kHeader) || ::pread(fd, header, kHeader, 0) != ssize_t(kHeader)
        || std::memcmp(header, kMagic, 4) != 0)
        return {};
    quint32 used = 0;
    std::memcpy(&used, header + 4, sizeof used);
    if (used > kCapacity || off_t(kHeader + used) > size)
        return {};
    QByteArray left(int(used), Qt::Uninitialized);
    if (::pread(fd, left.data(), used, off_t(kHeader)) != ssize_t(used))
        return {};
    return left;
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
    // Every block of the file, also the holes of a file kept from an earlier start, is
    // reserved before anything is written through the mapping.
    const int reserve = ::posix_fallocate(fd, 0, off_t(kSize));
    if (reserve != 0) {
        m_error = "cannot reserve " + QByteArray::number(qulonglong(kSize)) + " bytes for " + name + ": "
                  + bufferErrorText(reserve);
        if (info.st_size < off_t(kSize))
            ::ftruncate(fd, info.st_size); // frees what the failed reservation took
        const QByteArray left = readLeft(fd, info.st_size);
        if (left.isEmpty()) {
            ::close(fd);
            return {};
        }
        // Kept, locked, until its records are written.
        m_fd = fd;
        m_used = m_unwritten = size_t(left.size());
        return left;
    }
    void *const map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        m_error = "cannot map " + name + ": " + bufferErrorText(errno);
        ::close(fd);
        return {};
    }
    m_fd = fd;
    m_map = static_cast<char *>(map);
    QByteArray left;
    quint32 used = 0;
    std::memcpy(&used, m_map + 4, sizeof used);
    if (std::memcmp(m_map, kMagic, 4) == 0 && used <= kCapacity)
        left = QByteArray(m_map + kHeader, int(used));
    else
        used = 0;
    std::memcpy(m_map, kMagic, 4);
    m_unwritten = used;
    setUsed(used);
    return left;
}

void LogBufferFile::close()
{
    if (m_map)
        ::munmap(m_map, kSize);
    if (m_fd >= 0)
        ::close(m_fd);
    m_map = nullptr;
    m_fd = -1;
    m_used = 0;
    m_unwritten = 0;
    m_error.clear();
}

void LogBufferFile::append(const char *line, int size)
{
    const bool inOrder = holdsAll();
    m_unwritten += size_t(size);
    // A record goes into the file only right after the one before it: no gap.
    if (!m_map || !inOrder || m_used + size_t(size) > kCapacity)
        return;
    std::memcpy(m_map + kHeader + m_used, line, size_t(size));
    setUsed(m_used + size_t(size));
}

void LogBufferFile::dropWritten(size_t bytes)
{
    bytes = qMin(bytes, m_unwritten);
    m_unwritten -= bytes;
    if (m_used == 0 || bytes == 0)
        return;
    const size_t rest = m_used - qMin(bytes, m_used);
    if (!m_map) {
        // The records a previous session left, read but not mapped: once all of them are in
        // the log file, the file is emptied so the next start does not write them again.
        m_used = rest;
        if (rest == 0)
            ::ftruncate(m_fd, 0);
        return;
    }
    std::memmove(m_map + kHeader, m_map + kHeader + (m_used - rest), rest);
    setUsed(rest);
}

void LogBufferFile::setUsed(size_t used)
{
    m_used = used;
    const quint32 value = quint32(used);
    std::memcpy(m_map + 4, &value, sizeof value);
}

} // namespace xlog
