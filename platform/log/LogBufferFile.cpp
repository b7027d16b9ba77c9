#include "platform/log/LogBufferFile.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xlog {

namespace {

std::atomic<LogWriteHook> g_hook{nullptr};

// The file: the ring of record frames, then two state slots; a file cut short keeps the first
// frames. Integers in host order.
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
constexpr qint64 kCapacity = 256 * 1024; // the ring
constexpr qint64 kSize = kCapacity + 2 * kSlotSize;
// A hand-over whose note the file refused waits; after this many tries in a row the file is cut
// and the block goes without one.
constexpr int kNoteTries = 20;
static_assert(LogBufferFile::kFrameHeader == 4 + 8 + 4 + 4, "the frame's header");

// The layout before the frames: "VXB1", the number of record bytes that follow (32 bits), the
// records; kLegacyHeader + kCapacity bytes. Its records go as one, with this sequence number.
const char kLegacyMagic[4] = {'V', 'X', 'B', '1'};
constexpr qint64 kLegacyHeader = 8;
constexpr quint64 kLegacySeq = 1;
// The old records end before the second state slot, the only one written while they wait.
static_assert(kLegacyHeader + kCapacity <= kCapacity + kSlotSize, "the old records and the state");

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

// The whole frames of the ring whose records the log file does not have, in order, each once;
// lastSeq rises to the highest sequence number of any whole frame.
std::vector<FoundFrame> framesLeft(const QByteArray &file, quint64 consumed, quint64 *lastSeq)
{
    std::vector<FoundFrame> found;
    const char *bytes = file.constData();
    const qint64 end = qMin<qint64>(file.size(), kCapacity);
    for (qint64 at = 0; at + LogBufferFile::kFrameHeader <= end;) {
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
            found.push_back({seq, at, size});
        at = next;
    }
    std::sort(found.begin(), found.end(), [](const FoundFrame &a, const FoundFrame &b) { return a.seq < b.seq; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const FoundFrame &a, const FoundFrame &b) { return a.seq == b.seq; }),
                found.end());
    return found;
}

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
    QByteArray file(int(qMin<qint64>(info.st_size, kSize)), Qt::Uninitialized);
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
    if (isLegacy(file)) {
        // A state in it notes the hand-over of its records, found in the log file or not.
        const QByteArray records = consumed >= kLegacySeq ? QByteArray() : legacyRecords(file);
        if (!records.isEmpty()) {
            // Kept as it is, locked, until its records are written; no new record goes into it.
            left.records = records;
            left.ends.push_back({left.records.size(), kLegacySeq});
            m_fd = fd;
            m_name = name;
            m_legacy = true;
            m_nextSeq = kLegacySeq + 1;
            m_generation = state.generation;
            return left;
        }
        if (::ftruncate(fd, 0) != 0) {
            m_error = "cannot empty " + name + ": " + bufferErrorText(errno);
            ::close(fd);
            return {};
        }
        info.st_size = 0;
        file.clear();
        state = State();
        consumed = lastSeq = 0;
    }
    for (const FoundFrame &frame : framesLeft(file, consumed, &lastSeq)) {
        left.records.append(file.constData() + frame.at + kFrameHeader, int(frame.size));
        left.ends.push_back({left.records.size(), frame.seq});
        m_frames.push_back({frame.seq, frame.at, kFrameHeader + qint64(frame.size)});
    }
    // The ring goes on after the last record left; its room ends at the first one.
    if (!m_frames.empty())
        m_head = m_frames.back().offset + m_frames.back().size;
    m_nextSeq = lastSeq + 1;
    m_dropped = m_missing = consumed;
    m_generation = state.generation;
    m_fileConsumed = consumed;

    m_fd = fd;
    m_name = name;
    // Every block of the file, also the holes of a file kept from an earlier start, is
    // reserved before a record is written into it.
    const int reserve = ::posix_fallocate(fd, 0, off_t(kSize));
    if (reserve != 0) {
        m_error = "cannot reserve " + QByteArray::number(qulonglong(kSize)) + " bytes for " + name + ": "
                  + bufferErrorText(reserve);
        if (info.st_size < off_t(kSize))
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
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_takes = false;
    m_name.clear();
    m_error.clear();
    m_writeError.clear();
    m_refusing = false;
    m_nextSeq = 1;
    m_dropped = m_missing = 0;
    m_frames.clear();
    m_head = 0;
    m_generation = m_fileConsumed = 0;
    m_stateError = 0;
    m_noteRefusals = 0;
    m_cut = false;
    m_emptied = false;
    m_legacy = false;
}

QByteArray LogBufferFile::takeWriteError()
{
    QByteArray error;
    error.swap(m_writeError);
    return error;
}

qint64 LogBufferFile::place(qint64 size) const
{
    if (m_frames.empty())
        return size <= kCapacity - m_head ? m_head : size <= kCapacity ? 0 : -1;
    const qint64 tail = m_frames.front().offset;
    if (m_head > tail) {
        if (size <= kCapacity - m_head)
            return m_head;
        return size <= tail ? 0 : -1;
    }
    return size <= tail - m_head ? m_head : -1;
}

LogBufferFile::Slot LogBufferFile::reserve(int size)
{
    Slot slot;
    slot.seq = m_nextSeq++;
    slot.epoch = m_epoch;
    const qint64 frame = kFrameHeader + qint64(size);
    // A record goes into the file only while every one before it not yet written is there.
    const qint64 at = m_takes && m_missing <= m_dropped ? place(frame) : -1;
    if (at < 0) {
        m_missing = slot.seq;
        return slot;
    }
    m_frames.push_back({slot.seq, at, frame});
    m_head = at + frame;
    m_inFlight[slot.epoch].fetch_add(1, std::memory_order_relaxed);
    slot.offset = at;
    return slot;
}

int LogBufferFile::writeRecord(const Slot &slot, char *frame, int size) const
{
    const quint32 lineCrc = crcOf(frame + kFrameHeader, size);
    char *at = frame;
    std::memcpy(at, kFrameMagic, 4);
    putAt(putAt(putAt(at + 4, slot.seq), quint32(size)), frameCrc(lineCrc, slot.seq, quint32(size)));
    return writeAll(LogWrite::Record, m_fd, frame, size_t(kFrameHeader + size), slot.offset);
}

void LogBufferFile::written(const Slot &slot)
{
    if (m_refusing.load(std::memory_order_relaxed))
        m_refusing.store(false, std::memory_order_relaxed);
    m_inFlight[slot.epoch].fetch_sub(1, std::memory_order_release);
}

void LogBufferFile::refused(const Slot &slot, int error)
{
    // A record the file refuses stays in memory only, and so does every later one until the
    // log file has taken it.
    noteRefusal(error);
    m_missing = qMax(m_missing, slot.seq);
    m_inFlight[slot.epoch].fetch_sub(1, std::memory_order_release);
}

quint64 LogBufferFile::append(const char *line, int size)
{
    const Slot slot = reserve(size);
    if (slot.offset >= 0) {
        QByteArray frame(kFrameHeader, Qt::Uninitialized);
        frame.append(line, size);
        const int error = writeRecord(slot, frame.data(), size);
        if (error == 0)
            written(slot);
        else
            refused(slot, error);
    }
    return slot.seq;
}

int LogBufferFile::nextEpoch()
{
    const int before = m_epoch;
    m_epoch = 1 - m_epoch;
    return before;
}

int LogBufferFile::beginHandOver(const QByteArray &logPath, qint64 logSizeBefore, const QByteArray &block,
                                 quint64 lastSeq)
{
    if (m_fd < 0 || m_emptied)
        return 0;
    // The file of the old layout takes the note in its second slot only, past its records,
    // also when the note is written again for a block the log file refused.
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
    // Without the note, a kill before the old file is laid out anew writes its records twice;
    // never cut, which would lose them.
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
    // The old file is laid out anew instead, once dropWritten has the count.
    if (m_fd < 0 || m_emptied || m_legacy)
        return;
    m_fileConsumed = qMax(m_fileConsumed, lastSeq);
    // A refused note leaves the one of the hand-over, by which the next start finds the block
    // in the log file; the next note that the file takes carries the count.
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

void LogBufferFile::layOutAnew()
{
    m_legacy = false;
    m_generation = 0;
    m_fileConsumed = m_dropped;
    int error = logWriteHook(LogWrite::Cut, m_fd, nullptr, 0, 0);
    if (error == 0 && ::ftruncate(m_fd, 0) != 0)
        error = errno;
    if (error == 0)
        error = ::posix_fallocate(m_fd, 0, off_t(kSize));
    if (error == 0) {
        m_takes = true;
        return;
    }
    // Records stay in memory only. A file that keeps the old records keeps the note of their
    // hand-over too, so the next start finds them in the log file.
    noteRefusal(error);
    m_emptied = true;
}

void LogBufferFile::dropWritten(quint64 lastSeq)
{
    m_dropped = qMax(m_dropped, lastSeq);
    if (m_legacy) {
        if (m_dropped >= kLegacySeq)
            layOutAnew();
        return;
    }
    while (!m_frames.empty() && m_frames.front().seq <= m_dropped)
        m_frames.pop_front();
    if (m_cut) {
        m_frames.clear();
        m_head = 0;
        m_missing = qMax(m_missing, m_nextSeq - 1);
        m_cut = false;
    }
    if (m_stateError != 0) {
        noteRefusal(m_stateError);
        m_stateError = 0;
    }
    if (m_frames.empty() && !m_takes && m_fd >= 0 && !m_emptied) {
        // The records a previous session left, read but not taken: once all of them are in
        // the log file, the file is emptied and keeps nothing more.
        (void)::ftruncate(m_fd, 0);
        m_emptied = true;
    }
}

void LogBufferFile::noteRefusal(int error)
{
    if (m_refusing.exchange(true, std::memory_order_relaxed))
        return;
    m_writeError = "cannot write " + m_name + ": " + bufferErrorText(error);
}

} // namespace xlog
