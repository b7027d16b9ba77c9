#include "platform/log/LogBufferFile.h"

#include <QFile>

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

} // namespace

LogBufferFile::~LogBufferFile()
{
    close();
}

QByteArray LogBufferFile::open(const QString &path)
{
    close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return {};
    struct stat info {};
    void *map = MAP_FAILED;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0
        && (size_t(info.st_size) >= kSize || ::ftruncate(fd, off_t(kSize)) == 0))
        map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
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
    m_inFlight = 0;
    m_full = false;
}

void LogBufferFile::append(const char *line, int size)
{
    if (!m_map || m_full)
        return;
    if (m_used + size_t(size) > kCapacity) {
        m_full = true; // later records would leave a gap
        return;
    }
    std::memcpy(m_map + kHeader + m_used, line, size_t(size));
    setUsed(quint32(m_used + size_t(size)));
}

void LogBufferFile::batchTaken()
{
    m_inFlight = m_used;
    m_full = false;
}

void LogBufferFile::dropWritten()
{
    if (!m_map)
        return;
    const size_t rest = m_used - m_inFlight;
    std::memmove(m_map + kHeader, m_map + kHeader + m_inFlight, rest);
    m_inFlight = 0;
    setUsed(quint32(rest));
}

void LogBufferFile::setUsed(quint32 used)
{
    m_used = used;
    std::memcpy(m_map + 4, &used, sizeof used);
}

} // namespace xlog
