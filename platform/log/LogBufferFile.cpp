#include "platform/log/LogBufferFile.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <type_traits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace xlog {

namespace {

std::atomic<LogWriteHook> g_hook{nullptr};

// The file: the first 256 KiB of the ring of record frames, two state slots, then the room
// added to the ring, if any; a file cut short keeps the first frames. Integers in host order.
// A state: "VXS1", its size (32 bits), the CRC of what follows the CRC, its generation, the
// sequence number up to which the log file has the records, then, during a hand-over, the
// intent: the last record's sequence number, the log file's size before the block, the block's
// length and CRC, its first kBlockHead bytes and the log file's path.
// A frame: "VXR1", the sequence number (64 bits), the record's length (32 bits), the CRC of the
// record and then of the sequence number and length, the record.
const char kStateMagic[4] = {'V', 'X', 'S', '1'};
const char kFrameMagic[4] = {'V', 'X', 'R', '1'};
constexpr qint64 kSlotSize = 4096;
constexpr qint64 kStateHeader = 4 + 4 + 4 + 8 + 8;
constexpr int kBlockHead = 48; // the block's magic and most of its ephemeral key: no other block's
constexpr qint64 kIntentHeader = 8 + 8 + 4 + 4 + kBlockHead;
constexpr qint64 kCapacity = LogBufferFile::kRingBytes; // before the state slots
constexpr qint64 kSize = kCapacity + 2 * kSlotSize;
constexpr qint64 kMostSize = kSize + LogBufferFile::kMostRingBytes - kCapacity;
// Room is added only while the filesystem keeps this much free beside it.
constexpr qint64 kKeepFree = 64 * 1024 * 1024;
// A hand-over whose note the file refused waits; after this many tries in a row the file is cut
// and the block goes without one.
constexpr int kNoteTries = 20;
static_assert(LogBufferFile::kFrameHeader == 4 + 8 + 4 + 4, "the frame's header");

// The layout before the frames: "VXB1", the number of record bytes that follow (32 bits), the
// records; kLegacyHeader + kCapacity bytes. Its records go as one, with this sequence number.
const char kLegacyMagic[4] = {'V', 'X', 'B', '1'};
constexpr qint64 kLegacyHeader = 8;
constexpr quint64 kLegacySeq = 1;
// The old records end before the second state slot, which their hand-over's note goes to.
static_assert(kLegacyHeader + kCapacity <= kCapacity + kSlotSize, "the old records and the state");

// The parts of the ring: the first one before the state slots; each one after them as large as
// the ring before it, up to kMostRingBytes in all.
struct Range
{
    qint64 start;
    qint64 end;
};

Range segmentRange(int index)
{
    if (index == 0)
        return {0, kCapacity};
    qint64 start = kSize;
    qint64 ring = kCapacity;
    for (int i = 1; i < index; ++i) {
        const qint64 size = qMin(ring, LogBufferFile::kMostRingBytes - ring);
        start += size;
        ring += size;
    }
    return {start, start + qMin(ring, LogBufferFile::kMostRingBytes - ring)};
}

// A caller's write, in its cell: its state in the low bits, its record's sequence number.
enum CellState : quint64 { kFree = 0, kWriting = 1, kGivenUp = 2, kRefused = 3 };
constexpr int kCells = 128; // writes under way at once; a record beyond them is in memory only

constexpr quint64 cellWord(CellState state, quint64 seq)
{
    return (seq << 2) | state;
}

constexpr CellState stateOf(quint64 word)
{
    return CellState(word & 3);
}

constexpr quint64 seqOf(quint64 word)
{
    return word >> 2;
}

QByteArray bufferErrorText(int error)
{
    char text[128];
    return QByteArray(::strerror_r(error, text, sizeof text));
}

template <typename T>
T readAt(const char *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
char *putAt(char *at, T value)
{
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

quint32 crcOf(const char *bytes, qint64 size, quint32 crc = 0)
{
    return quint32(::crc32_z(crc, reinterpret_cast<const Bytef *>(bytes), size_t(size)));
}

// The CRC of a frame, from the CRC of its record.
quint32 frameCrc(quint32 lineCrc, quint64 seq, quint32 size)
{
    char tail[12];
    putAt(putAt(tail, seq), size);
    return crcOf(tail, sizeof tail, lineCrc);
}

// Writes size bytes at offset (-1: appended); 0, or why not.
int writeAll(LogWrite what, int fd, const char *bytes, size_t size, qint64 offset)
{
    if (const int refused = logWriteHook(what, fd, bytes, size, offset))
        return refused;
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, bytes, size) : ::pwrite(fd, bytes, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        bytes += n;
        size -= size_t(n);
        if (offset >= 0)
            offset += n;
    }
    return 0;
}

bool readAll(int fd, char *into, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= n;
        offset += n;
    }
    return true;
}

struct State
{
    quint64 generation = 0;
    quint64 consumed = 0;
    QByteArray intent; // empty: no hand-over under way
};

// The newer of the two slots that are whole; generation 0 when neither is.
State readState(const QByteArray &file)
{
    State newest;
    for (qint64 slot = 0; slot < 2; ++slot) {
        const qint64 at = kCapacity + slot * kSlotSize;
        if (file.size() < at + kStateHeader)
            continue;
        const char *bytes = file.constData() + at;
        const quint32 size = readAt<quint32>(bytes + 4);
        if (std::memcmp(bytes, kStateMagic, 4) != 0 || size < kStateHeader || size > kSlotSize
            || at + size > file.size() || readAt<quint32>(bytes + 8) != crcOf(bytes + 12, size - 12))
            continue;
        const quint64 generation = readAt<quint64>(bytes + 12);
        if (generation <= newest.generation)
            continue;
        newest.generation = generation;
        newest.consumed = readAt<quint64>(bytes + 20);
        newest.intent = QByteArray(bytes + kStateHeader, int(size - kStateHeader));
    }
    if (!newest.intent.isEmpty() && newest.intent.size() < kIntentHeader)
        newest.intent.clear();
    return newest;
}

// Whether the block the intent names is whole in its log file. A part of it at the file's end,
// with nothing after it, is cut off again.
bool blockWritten(const QByteArray &intent)
{
    const char *at = intent.constData();
    const qint64 before = readAt<qint64>(at + 8);
    const quint32 size = readAt<quint32>(at + 16);
    const quint32 crc = readAt<quint32>(at + 20);
    const char *head = at + 24;
    const QByteArray path = intent.mid(int(kIntentHeader));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info {};
    bool written = false;
    if (::fstat(fd, &info) == 0 && info.st_size > before && before >= 0) {
        // Another copy of the program may have appended to the same file meanwhile.
        QByteArray tail(int(qMin<qint64>(info.st_size - before, 256 * 1024 * 1024)), Qt::Uninitialized);
        if (readAll(fd, tail.data(), tail.size(), before)) {
            const QByteArray headBytes(head, qMin<int>(kBlockHead, int(size)));
            for (int found = tail.indexOf(headBytes); found >= 0 && !written; found = tail.indexOf(headBytes, found + 1))
                written = qint64(found) + size <= tail.size() && crcOf(tail.constData() + found, size) == crc;
            const int part = tail.size();
            if (!written && part < int(size)
                && std::memcmp(tail.constData(), head, size_t(qMin(part, headBytes.size()))) == 0)
                (void)::ftruncate(fd, off_t(before));
        }
    }
    ::close(fd);
    return written;
}

bool isLegacy(const QByteArray &file)
{
    return file.size() >= kLegacyHeader && std::memcmp(file.constData(), kLegacyMagic, 4) == 0;
}

// The records a file of the old layout holds, as its reader took them; empty when its count
// does not fit the file.
QByteArray legacyRecords(const QByteArray &file)
{
    const quint32 used = readAt<quint32>(file.constData() + 4);
    if (qint64(used) > kCapacity || kLegacyHeader + qint64(used) > file.size())
        return {};
    return file.mid(int(kLegacyHeader), int(used));
}

struct FoundFrame
{
    quint64 seq;
    qint64 at;
    quint32 size; // of the record
};

// Adds the whole frames in [from, end) of the file whose records the log file does not have;
// lastSeq rises to the highest sequence number of any whole frame.
void scanFrames(const QByteArray &file, qint64 from, qint64 end, quint64 consumed, quint64 *lastSeq,
                std::vector<FoundFrame> *found)
{
    const char *bytes = file.constData();
    end = qMin<qint64>(file.size(), end);
    for (qint64 at = from; at + LogBufferFile::kFrameHeader <= end;) {
        const char *magic = static_cast<const char *>(::memmem(bytes + at, size_t(end - at), kFrameMagic, 4));
        if (!magic)
            break;
        at = magic - bytes;
        if (at + LogBufferFile::kFrameHeader > end)
            break;
        const quint64 seq = readAt<quint64>(magic + 4);
        const quint32 size = readAt<quint32>(magic + 12);
        const qint64 next = at + LogBufferFile::kFrameHeader + qint64(size);
        if (next > end
            || readAt<quint32>(magic + 16) != frameCrc(crcOf(magic + LogBufferFile::kFrameHeader, size), seq, size)) {
            ++at; // a frame written in part, or a record's bytes that look like a magic
            continue;
        }
        *lastSeq = qMax(*lastSeq, seq);
        if (seq > consumed)
            found->push_back({seq, at, size});
        at = next;
    }
}

// The whole frames of the ring, from ringStart on, whose records the log file does not have,
// in order, each once; lastSeq rises to the highest sequence number of any whole frame.
std::vector<FoundFrame> framesLeft(const QByteArray &file, qint64 ringStart, quint64 consumed, quint64 *lastSeq)
{
    std::vector<FoundFrame> found;
    scanFrames(file, ringStart, kCapacity, consumed, lastSeq, &found);
    scanFrames(file, kSize, kMostSize, consumed, lastSeq, &found);
    std::sort(found.begin(), found.end(), [](const FoundFrame &a, const FoundFrame &b) { return a.seq < b.seq; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const FoundFrame &a, const FoundFrame &b) { return a.seq == b.seq; }),
                found.end());
    return found;
}

// Retired writes: those of files closed while a write was under way or given up on, kept
// until every one ended. Never destroyed, so a write that ends during the process's exit finds
// its cell.
std::mutex g_retiredLock;
static_assert(std::is_trivially_destructible<std::mutex>::value, "the lock must outlive every static");
LogBufferFile::Writes *g_retired = nullptr; // g_retiredLock

} // namespace

void setLogWriteHook(LogWriteHook hook)
{
    g_hook.store(hook);
}

int logWriteHook(LogWrite what, int fd, const char *bytes, size_t size, qint64 offset)
{
    const LogWriteHook hook = g_hook.load(std::memory_order_relaxed);
    return hook ? hook(what, fd, bytes, size, offset) : 0;
}

struct LogBufferFile::Writes
{
    Writes()
    {
        for (std::atomic<quint64> &cell : cells)
            cell.store(kFree, std::memory_order_relaxed);
    }
    // Whether a write is under way, or given up on and not ended.
    bool left() const
    {
        for (const std::atomic<quint64> &cell : cells) {
            const CellState state = stateOf(cell.load(std::memory_order_acquire));
            if (state == kWriting || state == kGivenUp)
                return true;
        }
        return false;
    }

    std::atomic<quint64> cells[kCells];
    std::atomic<bool> refusing{false}; // the last write was refused
    std::atomic<int> runError{0};      // the refusal a caller's run of refusals began with, not yet noted
    // Once retired: the descriptor the file had, now on /dev/null, and the next retired.
    int fd = -1;
    Writes *next = nullptr;
};

namespace {

// Closes the descriptors and frees the cells of retired writes that all ended.
void sweepRetired()
{
    std::lock_guard<std::mutex> lock(g_retiredLock);
    for (LogBufferFile::Writes **at = &g_retired; *at;) {
        LogBufferFile::Writes *writes = *at;
        if (writes->left()) {
            at = &writes->next;
            continue;
        }
        *at = writes->next;
        if (writes->fd >= 0)
            ::close(writes->fd);
        delete writes;
    }
}

} // namespace

LogBufferFile::LogBufferFile() : m_writes(new Writes), m_cellFrames(size_t(kCells), Frame{0, 0, 0}) {}

LogBufferFile::~LogBufferFile()
{
    close();
}

LogBufferFile::Left LogBufferFile::open(const QString &path)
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
    // What a previous session left, also when the file can take no more.
    QByteArray file(int(qMin<qint64>(info.st_size, kMostSize)), Qt::Uninitialized);
    if (!readAll(fd, file.data(), file.size(), 0))
        file.clear();
    State state = readState(file);
    quint64 consumed = state.consumed;
    quint64 lastSeq = consumed;
    if (!state.intent.isEmpty()) {
        const quint64 carried = readAt<quint64>(state.intent.constData());
        lastSeq = qMax(lastSeq, carried);
        if (carried > consumed && blockWritten(state.intent))
            consumed = carried;
    }
    Left left;
    qint64 ringStart = 0; // the old layout's records lie before it
    if (isLegacy(file)) {
        const QByteArray records = legacyRecords(file);
        if (records.isEmpty()) {
            // A header that counts none, or more than the file holds: nothing to keep.
            if (::ftruncate(fd, 0) != 0) {
                m_error = "cannot empty " + name + ": " + bufferErrorText(errno);
                ::close(fd);
                return {};
            }
            info.st_size = 0;
            file.clear();
            state = State();
            consumed = lastSeq = 0;
        } else if (consumed < kLegacySeq) {
            // Kept where they are until the log file has them; records go into frames after them.
            left.records = records;
            left.ends.push_back({left.records.size(), kLegacySeq});
            lastSeq = qMax(lastSeq, kLegacySeq);
            ringStart = kLegacyHeader + records.size();
        }
        // Else the log file has them, and the frames written after them are read as any file's.
    }
    const std::vector<FoundFrame> found = framesLeft(file, ringStart, consumed, &lastSeq);
    // The ring's parts up to the end of the file, each going on after the last record left in it;
    // its room ends at the first one.
    m_segments.push_back({0, kCapacity, 0, {}});
    for (Range range = segmentRange(1); range.end > range.start && range.start < qint64(info.st_size);
         range = segmentRange(int(m_segments.size())))
        m_segments.push_back({range.start, range.end, range.start, {}});
    for (const FoundFrame &frame : found) {
        left.records.append(file.constData() + frame.at + kFrameHeader, int(frame.size));
        left.ends.push_back({left.records.size(), frame.seq});
        for (Segment &segment : m_segments) {
            if (frame.at >= segment.start && frame.at < segment.end) {
                segment.frames.push_back({frame.seq, frame.at, kFrameHeader + qint64(frame.size)});
                segment.head = frame.at + kFrameHeader + qint64(frame.size);
                break;
            }
        }
    }
    if (ringStart > 0) {
        m_legacy = true;
        m_held.push_back({0, ringStart, -1, kLegacySeq});
    }
    m_nextSeq = lastSeq + 1;
    m_dropped = m_missing = consumed;
    m_generation = state.generation;
    m_fileConsumed = consumed;

    m_fd = fd;
    m_name = name;
    // Every block of the file, also the holes of a file kept from an earlier start, is
    // reserved before a record is written into it.
    const qint64 size = m_segments.size() > 1 ? m_segments.back().end : kSize;
    const int reserve = ::posix_fallocate(fd, 0, off_t(size));
    if (reserve != 0) {
        m_error = "cannot reserve " + QByteArray::number(qulonglong(size)) + " bytes for " + name + ": "
                  + bufferErrorText(reserve);
        if (info.st_size < off_t(size))
            ::ftruncate(fd, info.st_size); // frees what the failed reservation took
        if (left.records.isEmpty()) {
            const QByteArray error = m_error;
            close();
            m_error = error;
            return {};
        }
        // Kept, locked, until its records are written.
        return left;
    }
    m_takes = true;
    return left;
}

void LogBufferFile::close()
{
    sweepRetired();
    if (m_fd >= 0)
        giveRoomBack();
    if (m_fd >= 0) {
        if (m_writes->left()) {
            // A caller that has not written yet writes to /dev/null under the descriptor, which
            // stays taken until every such write ended, so no file opened later gets its bytes.
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null >= 0) {
                ::dup3(null, m_fd, O_CLOEXEC);
                ::close(null);
            }
            m_writes->fd = m_fd;
            {
                std::lock_guard<std::mutex> lock(g_retiredLock);
                m_writes->next = g_retired;
                g_retired = m_writes.release();
            }
            m_writes.reset(new Writes);
        } else {
            ::close(m_fd);
            for (std::atomic<quint64> &cell : m_writes->cells)
                cell.store(kFree, std::memory_order_relaxed); // refusals not taken note of
            m_writes->refusing = false;
            m_writes->runError = 0;
        }
    }
    m_fd = -1;
    m_takes = false;
    m_name.clear();
    m_error.clear();
    m_writeError.clear();
    m_nextSeq = 1;
    m_dropped = m_missing = 0;
    m_segments.clear();
    m_held.clear();
    m_nextCell = 0;
    m_growthRefused = false;
    m_legacy = false;
    m_generation = m_fileConsumed = 0;
    m_stateError = 0;
    m_noteRefusals = 0;
    m_cut = false;
    m_emptied = false;
}

QByteArray LogBufferFile::takeWriteError()
{
    if (const int error = m_writes->runError.exchange(0, std::memory_order_relaxed))
        m_writeError = "cannot write " + m_name + ": " + bufferErrorText(error);
    QByteArray error;
    error.swap(m_writeError);
    return error;
}

bool LogBufferFile::holdsAll() const
{
    if (m_fd < 0 || m_missing > m_dropped)
        return false;
    // A write given up on may not have reached the file.
    for (const Held &held : m_held) {
        if (held.cell >= 0 && held.seq > m_dropped)
            return false;
    }
    return true;
}

qint64 LogBufferFile::ringBytes() const
{
    qint64 bytes = 0;
    for (const Segment &segment : m_segments)
        bytes += segment.end - segment.start;
    return bytes;
}

qint64 LogBufferFile::fit(qint64 from, qint64 to, qint64 size) const
{
    qint64 at = from;
    for (;;) {
        if (at + size > to)
            return -1;
        bool moved = false;
        for (const Held &held : m_held) {
            if (at < held.end && held.start < at + size) {
                at = held.end;
                moved = true;
            }
        }
        if (!moved)
            return at;
    }
}

qint64 LogBufferFile::placeIn(const Segment &segment, qint64 size) const
{
    if (segment.frames.empty()) {
        const qint64 at = fit(segment.head, segment.end, size);
        return at >= 0 ? at : fit(segment.start, segment.end, size);
    }
    const qint64 tail = segment.frames.front().offset;
    if (segment.head > tail) {
        const qint64 at = fit(segment.head, segment.end, size);
        return at >= 0 ? at : fit(segment.start, tail, size);
    }
    return fit(segment.head, tail, size);
}

qint64 LogBufferFile::place(qint64 size, int *segment) const
{
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const qint64 at = placeIn(m_segments[i], size);
        if (at >= 0) {
            *segment = int(i);
            return at;
        }
    }
    return -1;
}

bool LogBufferFile::grow()
{
    const int next = int(m_segments.size());
    const Range range = segmentRange(next);
    // Not while the room added before is given back.
    if (m_growthRefused || range.end <= range.start || m_givingBack.load(std::memory_order_acquire))
        return false;
    // Never the last room of the disk, which the user's recordings need more.
    struct statvfs disk {};
    if (::fstatvfs(m_fd, &disk) != 0
        || qint64(disk.f_bavail) * qint64(disk.f_frsize) < range.end - range.start + kKeepFree) {
        m_growthRefused = true;
        return false;
    }
    if (::posix_fallocate(m_fd, off_t(range.start), off_t(range.end - range.start)) != 0) {
        (void)::ftruncate(m_fd, off_t(range.start)); // frees what the failed reservation took
        m_growthRefused = true;
        return false;
    }
    m_segments.push_back({range.start, range.end, range.start, {}});
    return true;
}

void LogBufferFile::Frames::dropUpTo(quint64 seq)
{
    m_first = size_t(std::upper_bound(m_frames.begin() + qint64(m_first), m_frames.end(), seq,
                                      [](quint64 value, const Frame &frame) { return value < frame.seq; })
                     - m_frames.begin());
    // The room of those gone is taken again once they are half of it, or all.
    if (m_first == m_frames.size()) {
        clear();
    } else if (m_first > m_frames.size() / 2) {
        m_frames.erase(m_frames.begin(), m_frames.begin() + qint64(m_first));
        m_first = 0;
    }
}

bool LogBufferFile::empty() const
{
    for (const Segment &segment : m_segments) {
        if (!segment.frames.empty())
            return false;
    }
    return true;
}

LogBufferFile::Slot LogBufferFile::reserve(int size)
{
    Slot slot;
    slot.seq = m_nextSeq++;
    const qint64 frame = kFrameHeader + qint64(size);
    // A record goes into the file only while every one before it not yet written is there.
    int cell = -1;
    if (m_takes && m_missing <= m_dropped) {
        for (int i = 0; i < kCells && cell < 0; ++i) {
            const int at = (m_nextCell + i) % kCells;
            if (m_writes->cells[at].load(std::memory_order_relaxed) == kFree)
                cell = at;
        }
    }
    int segment = -1;
    qint64 at = cell >= 0 ? place(frame, &segment) : -1;
    if (at < 0 && cell >= 0 && grow())
        at = place(frame, &segment);
    if (at < 0) {
        m_missing = slot.seq;
        return slot;
    }
    Segment &into = m_segments[size_t(segment)];
    into.frames.push_back({slot.seq, at, frame});
    into.head = at + frame;
    m_cellFrames[size_t(cell)] = {slot.seq, at, frame};
    m_writes->cells[cell].store(cellWord(kWriting, slot.seq), std::memory_order_relaxed);
    m_nextCell = (cell + 1) % kCells;
    slot.offset = at;
    slot.writes = m_writes.get();
    slot.cell = cell;
    slot.fd = m_fd;
    return slot;
}

int LogBufferFile::writeRecord(const Slot &slot, char *frame, int size)
{
    const quint32 lineCrc = crcOf(frame + kFrameHeader, size);
    char *at = frame;
    std::memcpy(at, kFrameMagic, 4);
    putAt(putAt(putAt(at + 4, slot.seq), quint32(size)), frameCrc(lineCrc, slot.seq, quint32(size)));
    return writeAll(LogWrite::Record, slot.fd, frame, size_t(kFrameHeader + size), slot.offset);
}

void LogBufferFile::finish(const Slot &slot, int error)
{
    std::atomic<quint64> &cell = slot.writes->cells[slot.cell];
    if (error != 0) {
        // Taken note of by the writer: the record stays in memory only, and so does every
        // later one until the log file has taken it.
        if (!slot.writes->refusing.exchange(true, std::memory_order_relaxed))
            slot.writes->runError.store(error, std::memory_order_relaxed);
        cell.store(cellWord(kRefused, slot.seq), std::memory_order_release);
        return;
    }
    if (slot.writes->refusing.load(std::memory_order_relaxed))
        slot.writes->refusing.store(false, std::memory_order_relaxed);
    cell.store(kFree, std::memory_order_release);
}

quint64 LogBufferFile::append(const char *line, int size)
{
    const Slot slot = reserve(size);
    if (slot.offset >= 0) {
        QByteArray frame(kFrameHeader, Qt::Uninitialized);
        frame.append(line, size);
        finish(slot, writeRecord(slot, frame.data(), size));
    }
    return slot.seq;
}

bool LogBufferFile::writing(quint64 lastSeq)
{
    bool under = false;
    for (std::atomic<quint64> &cell : m_writes->cells) {
        const quint64 word = cell.load(std::memory_order_acquire);
        if (stateOf(word) == kRefused) {
            m_missing = qMax(m_missing, seqOf(word));
            cell.store(kFree, std::memory_order_relaxed);
        } else if (stateOf(word) == kWriting && seqOf(word) <= lastSeq) {
            under = true;
        }
    }
    return under;
}

void LogBufferFile::giveUp(quint64 lastSeq)
{
    for (int c = 0; c < kCells; ++c) {
        quint64 word = m_writes->cells[c].load(std::memory_order_acquire);
        if (stateOf(word) != kWriting || seqOf(word) > lastSeq)
            continue;
        // The caller may end meanwhile: then its cell is free or refused, and its room too.
        if (m_writes->cells[c].compare_exchange_strong(word, cellWord(kGivenUp, seqOf(word)),
                                                       std::memory_order_acq_rel)) {
            const Frame &frame = m_cellFrames[size_t(c)];
            m_held.push_back({frame.offset, frame.offset + frame.size, c, frame.seq});
        }
    }
}

int LogBufferFile::beginHandOver(const QByteArray &logPath, qint64 logSizeBefore, const QByteArray &block,
                                 quint64 lastSeq)
{
    if (m_fd < 0 || m_emptied)
        return 0;
    // While the old layout's records wait, the note goes into the second slot only, past them,
    // also when it is written again for a block the log file refused.
    if (m_legacy)
        m_generation += m_generation % 2;
    QByteArray intent(int(kIntentHeader), '\0');
    char *at = intent.data();
    at = putAt(at, lastSeq);
    at = putAt(at, logSizeBefore);
    at = putAt(at, quint32(block.size()));
    at = putAt(at, crcOf(block.constData(), block.size()));
    std::memcpy(at, block.constData(), size_t(qMin(kBlockHead, block.size())));
    intent += logPath;
    if (kStateHeader + intent.size() > kSlotSize) {
        if (!m_legacy)
            cut(ENAMETOOLONG);
        return 0;
    }
    const int error = writeState(m_fileConsumed, intent);
    // Without the note, a kill before the count is noted writes the block's records twice;
    // never cut, which would lose the old ones.
    if (m_legacy)
        return 0;
    if (error == 0) {
        m_noteRefusals = 0;
        return 0;
    }
    if (m_stateError == 0)
        m_stateError = error;
    if (++m_noteRefusals < kNoteTries)
        return error;
    // A file that keeps refusing while the log file may take the block.
    m_noteRefusals = 0;
    cut(error);
    return 0;
}

void LogBufferFile::endHandOver(quint64 lastSeq)
{
    if (m_fd < 0 || m_emptied)
        return;
    m_fileConsumed = qMax(m_fileConsumed, lastSeq);
    // A refused note leaves the one of the hand-over, by which the next start finds the block
    // in the log file; the next note that the file takes carries the count. After the old
    // layout's note in the second slot, this one goes into the first, over the old records'
    // last bytes, which the log file has now.
    const int error = writeState(m_fileConsumed, {});
    if (error != 0 && m_stateError == 0)
        m_stateError = error;
}

int LogBufferFile::writeState(quint64 consumed, const QByteArray &intent)
{
    const quint64 generation = m_generation + 1;
    char state[kSlotSize];
    const qint64 size = kStateHeader + intent.size(); // the caller keeps it within the slot
    std::memcpy(state, kStateMagic, 4);
    putAt(state + 4, quint32(size));
    putAt(putAt(state + 12, generation), consumed);
    std::memcpy(state + kStateHeader, intent.constData(), size_t(intent.size()));
    putAt(state + 8, crcOf(state + 12, size - 12));
    // The slots take turns, so a state written in part, or refused, leaves the one before it.
    const int error =
        writeAll(LogWrite::State, m_fd, state, size_t(size), kCapacity + qint64(generation % 2) * kSlotSize);
    if (error == 0)
        m_generation = generation;
    return error;
}

void LogBufferFile::cut(int error)
{
    // A file that holds no record leaves none twice; cutting it needs no block. The records not
    // yet written are in memory only.
    if (m_stateError == 0)
        m_stateError = error;
    m_cut = true;
    if (logWriteHook(LogWrite::Cut, m_fd, nullptr, 0, 0) == 0 && ::ftruncate(m_fd, 0) != 0 && m_stateError == 0)
        m_stateError = errno;
}

void LogBufferFile::dropWritten(quint64 lastSeq)
{
    if (lastSeq > m_dropped)
        m_growthRefused = false; // the log file takes records again: room may be added again
    m_dropped = qMax(m_dropped, lastSeq);
    // The room of the old layout's records once the log file has them, and that of the writes
    // given up on that ended.
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                [this](const Held &held) {
                                    if (held.cell < 0)
                                        return m_dropped >= held.seq;
                                    return m_writes->cells[held.cell].load(std::memory_order_acquire)
                                           != cellWord(kGivenUp, held.seq);
                                }),
                 m_held.end());
    if (m_legacy && m_dropped >= kLegacySeq)
        m_legacy = false;
    for (Segment &segment : m_segments) {
        segment.frames.dropUpTo(m_dropped);
    }
    if (m_cut) {
        // The room added went with the cut.
        m_segments.resize(1);
        m_segments.front().frames.clear();
        m_segments.front().head = 0;
        m_missing = qMax(m_missing, m_nextSeq - 1);
        m_cut = false;
    }
    if (m_stateError != 0) {
        noteRefusal(m_stateError);
        m_stateError = 0;
    }
    if (!empty() || m_fd < 0 || m_emptied || m_legacy)
        return;
    if (!m_takes) {
        // The records a previous session left, read but not taken: once all of them are in
        // the log file, the file is emptied and keeps nothing more.
        (void)::ftruncate(m_fd, 0);
        m_emptied = true;
        return;
    }
    // The log file has every record: the room added goes again, unless a write given up on
    // may still reach it; giveRoomBack frees its blocks.
    if (m_segments.size() > 1
        && std::none_of(m_held.begin(), m_held.end(), [](const Held &held) { return held.end > kCapacity; })) {
        m_segments.resize(1);
        m_givingBack.store(true, std::memory_order_relaxed);
    }
}

void LogBufferFile::giveRoomBack()
{
    if (!m_givingBack.load(std::memory_order_relaxed))
        return;
    (void)::ftruncate(m_fd, off_t(kSize));
    m_givingBack.store(false, std::memory_order_release);
}

void LogBufferFile::noteRefusal(int error)
{
    if (m_writes->refusing.exchange(true, std::memory_order_relaxed))
        return;
    m_writeError = "cannot write " + m_name + ": " + bufferErrorText(error);
}

} // namespace xlog
