#include "platform/log/LogAppender.h"

#include "platform/log/LocalClock.h"
#include "platform/log/LogBufferFile.h"
#include "platform/log/LogCipher.h"

#include <QDir>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace xlog {

namespace {

const char kLevelLetters[] = "VDIWEF";
constexpr size_t kBatchRecords = 64;
constexpr qint64 kBatchBytes = 256 * 1024;
// Records the log file refused wait in memory up to this many bytes; later ones are dropped
// and counted until the file takes the waiting ones.
constexpr qint64 kWaitingBytes = 4 * 1024 * 1024;
// Waiting records go to the file in blocks of at most this many bytes, so a disk with a
// little room takes some of them.
constexpr int kBlockBytes = 512 * 1024;
// How often the writer tries again to write what the log file refused.
constexpr int kRetryMs = 500;

// The decimal text of a number, formatted once where it is kept.
struct NumberText
{
    explicit NumberText(qint64 value)
    {
        char reversed[24];
        int n = 0;
        quint64 v = value < 0 ? 0 - quint64(value) : quint64(value);
        do {
            reversed[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        size = 0;
        if (value < 0)
            digits[size++] = '-';
        while (n > 0)
            digits[size++] = reversed[--n];
    }
    char digits[24];
    int size;
};

// Copies size bytes to at; returns the end.
char *put(char *at, const char *bytes, int size)
{
    std::memcpy(at, bytes, size_t(size));
    return at + size;
}

char *put(char *at, const QByteArray &bytes)
{
    return put(at, bytes.constData(), bytes.size());
}

// The parts of a record: [I][2024-03-05 07:08:09.045][pid, tid][tag][file, function, line][message].
struct RecordParts
{
    Level level;
    const char *stamp;
    int stampLength;
    const QByteArray &tag;
    const QByteArray &file;
    const QByteArray &function;
    NumberText line;
    const char *message;
    int size;

    static const NumberText &pid()
    {
        static const NumberText pid(static_cast<qint64>(::getpid()));
        return pid;
    }
    static const NumberText &tid()
    {
        thread_local const NumberText tid(static_cast<qint64>(::syscall(SYS_gettid)));
        return tid;
    }
    // The record's length: the level letter and the brackets, commas and blanks take 20 bytes.
    int length() const
    {
        return 20 + stampLength + pid().size + tid().size + tag.size() + file.size() + function.size() + line.size
               + size;
    }
    // Writes the record, length() bytes, at at.
    void writeTo(char *at) const
    {
        char *const start = at;
        *at++ = '[';
        *at++ = kLevelLetters[static_cast<int>(level) % 6];
        at = put(at, "][", 2);
        at = put(at, stamp, stampLength);
        at = put(at, "][", 2);
        at = put(at, pid().digits, pid().size);
        at = put(at, ", ", 2);
        at = put(at, tid().digits, tid().size);
        at = put(at, "][", 2);
        at = put(at, tag);
        at = put(at, "][", 2);
        at = put(at, file);
        at = put(at, ", ", 2);
        at = put(at, function);
        at = put(at, ", ", 2);
        at = put(at, line.digits, line.size);
        at = put(at, "][", 2);
        at = put(at, message, size);
        at = put(at, "]\n", 2);
        Q_ASSERT(at == start + length());
        Q_UNUSED(start);
    }
};
// A thread's number outlives its other objects, so a record logged while they are destroyed
// still has it.
static_assert(std::is_trivially_destructible<NumberText>::value, "no destructor for a thread's number");

// Guards the list of open appenders and the exit handler's registration. Built before main
// and never destroyed, so the exit handler and any appender's close may take it.
std::mutex g_openLock;
static_assert(std::is_trivially_destructible<std::mutex>::value, "the lock must outlive every static");
bool g_exitHandlerRegistered = false; // g_openLock

// The text of an errno value.
QByteArray errorText(int error)
{
    char text[128];
    return QByteArray(::strerror_r(error, text, sizeof text));
}

// Appends the block to the file at path, creating it; empty on success, else why not. Before
// the block goes, the buffer file notes which records it carries and where; once the file took
// it, that they are written. A write the file takes only in part is cut off again, so the file
// holds whole blocks only.
QByteArray handOver(LogBufferFile &buffer, const QByteArray &path, const QByteArray &bytes, quint64 lastSeq)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errorText(errno);
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        const int error = errno;
        ::close(fd);
        return errorText(error);
    }
    if (const int refused = buffer.beginHandOver(path, qint64(before.st_size), bytes, lastSeq)) {
        ::close(fd);
        return "the log buffer file cannot note the block, " + errorText(refused);
    }
    const char *at = bytes.constData();
    size_t left = size_t(bytes.size());
    if (const int refused = logWriteHook(LogWrite::Block, fd, at, left, -1)) {
        ::close(fd);
        return errorText(refused);
    }
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            const off_t end = ::lseek(fd, 0, SEEK_CUR);
            const off_t start = end - off_t(at - bytes.constData());
            struct stat info {};
            // Only when no other writer appended after the part written; a part that stays
            // (the cut failed) is a damaged block the decoder skips.
            if (at != bytes.constData() && end >= 0 && ::fstat(fd, &info) == 0 && info.st_size == end)
                (void)::ftruncate(fd, start);
            ::close(fd);
            return errorText(error);
        }
        at += n;
        left -= size_t(n);
    }
    if (::close(fd) != 0)
        return errorText(errno);
    buffer.endHandOver(lastSeq);
    return {};
}

QByteArray compress(const QByteArray &plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray packed(static_cast<int>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                  reinterpret_cast<const Bytef *>(plain.constData()), static_cast<uLong>(plain.size()),
                  Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return {};
    packed.resize(static_cast<int>(size));
    return packed;
}

} // namespace

// The writer thread touches no object of static storage that could be destroyed before it
// ends: no Qt file, date or text codec code, only POSIX, zlib, OpenSSL and byte arrays. An
// exit handler, registered once the first appender opened (after OpenSSL has set itself up
// and registered its own clean-up), closes every open appender before the process's statics
// are destroyed, so a process that returns from main without closing loses no record.
struct Appender::Impl
{
    explicit Impl(Appender *owner) : self(owner) {}

    // Lock order: mutex, then g_openLock.
    Appender *const self;
    Impl *nextOpen = nullptr; // g_openLock
    static Impl *s_firstOpen; // g_openLock; the open appenders

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    QByteArray pending; // formatted records not yet taken by the writer
    std::deque<LogBufferFile::RecordEnd> pendingEnds; // where each record of pending ends
    size_t pendingRecords = 0;
    std::thread writer;
    AppenderConfig config;
    QByteArray pathStem; // "<log folder>/<prefix>_", file-name encoded
    QByteArray recipient;
    std::atomic<int> level{static_cast<int>(Level::Info)};
    bool console = false;
    bool open = false;     // accepting records
    bool stopping = false; // writer drains and ends
    bool flushRequested = false;
    bool readyNotified = false; // the writer was woken for the full batch pending
    quint64 appended = 0;
    quint64 written = 0;
    quint64 flushesAsked = 0; // by flushSync
    quint64 flushesTried = 0; // the last of them a try of the writer began after, and ended
    LogBufferFile buffer;
    qint64 waitingBytes = 0;  // taken by the writer but refused by the log file
    quint64 refusedRecords = 0; // dropped since the waiting bytes reached kWaitingBytes
    // The writer's own.
    quint64 failedWrites = 0; // since the last write that worked, or the open

    // "<log folder>/<prefix>_yyyyMMdd.xlog" for today's local date.
    QByteArray filePath() const
    {
        const LocalTime now = localNow();
        char day[32];
        const int size = std::snprintf(day, sizeof day, "%04d%02d%02d.xlog", now.year, now.month, now.day);
        return pathStem + QByteArray(day, size);
    }

    void linkOpen()
    {
        std::lock_guard<std::mutex> lock(g_openLock);
        nextOpen = s_firstOpen;
        s_firstOpen = this;
    }

    void unlinkOpen()
    {
        std::lock_guard<std::mutex> lock(g_openLock);
        for (Impl **at = &s_firstOpen; *at; at = &(*at)->nextOpen) {
            if (*at == this) {
                *at = nextOpen;
                break;
            }
        }
        nextOpen = nullptr;
    }

    static void registerExitHandler()
    {
        std::lock_guard<std::mutex> lock(g_openLock);
        if (!g_exitHandlerRegistered)
            g_exitHandlerRegistered = std::atexit(&Impl::closeAllAtExit) == 0;
    }

    // Runs at exit: writes what every open appender holds and ends its writer.
    static void closeAllAtExit()
    {
        for (;;) {
            Appender *appender = nullptr;
            {
                std::lock_guard<std::mutex> lock(g_openLock);
                if (!s_firstOpen)
                    return;
                appender = s_firstOpen->self;
                s_firstOpen = s_firstOpen->nextOpen; // progress even if its close finds it closing
                appender->d->nextOpen = nullptr;
            }
            appender->close();
        }
    }

    bool batchReady() const
    {
        return stopping || flushRequested || pendingRecords >= kBatchRecords || pending.size() >= kBatchBytes;
    }

    // The block of the file for records; empty when they cannot be compressed or encrypted.
    static QByteArray seal(const QByteArray &plain, const QByteArray &key)
    {
        const QByteArray packed = compress(plain);
        return packed.isEmpty() ? QByteArray() : LogCipher::seal(key, packed);
    }

    // The records of the batch that go into the next block: whole records up to kBlockBytes,
    // at least one. Their bytes and the last one's entry in ends, whose offsets count trimmed
    // bytes more than the batch's.
    static std::pair<int, size_t> nextBlock(const std::deque<LogBufferFile::RecordEnd> &ends, qint64 trimmed)
    {
        size_t last = 0;
        while (last + 1 < ends.size() && ends[last + 1].end - trimmed <= kBlockBytes)
            ++last;
        return {int(ends[last].end - trimmed), last};
    }

    // A record of the appender's own, appended as write appends one. Called under mutex.
    void note(Level noteLevel, int line, const QByteArray &text)
    {
        char stamp[kStampSize];
        const int stampLength = formatStamp(localNow(), stamp);
        const int start = pending.size();
        const RecordParts parts{noteLevel,
                                stamp,
                                stampLength,
                                QByteArrayLiteral("xlog"),
                                QByteArrayLiteral("LogAppender.cpp"),
                                QByteArrayLiteral("Appender"),
                                NumberText(line),
                                text.constData(),
                                text.size()};
        pending.resize(start + parts.length());
        parts.writeTo(pending.data() + start);
        const quint64 seq = buffer.append(pending.constData() + start, pending.size() - start);
        pendingEnds.push_back({pending.size(), seq});
        ++pendingRecords;
        ++appended;
        std::fprintf(stderr, "xlog: %s\n", text.constData());
    }

    // One line when the log file first refuses records, one when it takes them again.
    void reportWrite(const QByteArray &path, const QByteArray &failure)
    {
        if (!failure.isEmpty()) {
            if (++failedWrites == 1)
                std::fprintf(stderr, "xlog: cannot write %s: %s; log records wait in memory\n", path.constData(),
                             failure.constData());
        } else if (failedWrites > 0) {
            std::fprintf(stderr, "xlog: %s took the waiting log records after %llu failed writes\n", path.constData(),
                         static_cast<unsigned long long>(failedWrites));
            failedWrites = 0;
        }
    }

    // At the close, what the log file did not take. Called under mutex.
    void reportLeft(const QByteArray &path, qint64 left)
    {
        if (left == 0 && refusedRecords == 0)
            return;
        const bool kept = left > 0 && buffer.holdsAll();
        std::fprintf(stderr, "xlog: %llu failed writes to %s; %lld bytes of log records not written%s, %llu dropped\n",
                     static_cast<unsigned long long>(failedWrites), path.constData(), static_cast<long long>(left),
                     kept ? " (kept in the buffer file for the next start)" : "",
                     static_cast<unsigned long long>(refusedRecords));
    }

    // Until the buffer file has no write of the records up to lastSeq under way, or for
    // config.writeWaitMs: a write held up longer (a stalled disk, a thread cancelled in it) holds
    // up neither the later records nor the close, and its record goes to the log file without
    // it. Called under mutex.
    void settle(std::unique_lock<std::mutex> &lock, quint64 lastSeq)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(config.writeWaitMs);
        std::chrono::microseconds pause(50);
        while (buffer.writing(lastSeq)) {
            if (std::chrono::steady_clock::now() >= until) {
                buffer.giveUp(lastSeq);
                return;
            }
            lock.unlock();
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(1000));
            lock.lock();
        }
    }

    void run()
    {
        // The two buffers take turns: the callers append to one while the writer writes the
        // other, and each keeps its room. What the log file refuses waits in the writer's
        // buffer, ahead of what comes later, and is tried again every kRetryMs, at a flush and
        // at the close; its first block is sealed once for all its tries. A record goes to the
        // log file only once its caller's write into the buffer file has ended, so the buffer
        // file notes its hand-over after it.
        QByteArray batch;
        std::deque<LogBufferFile::RecordEnd> ends; // of batch's records
        qint64 trimmed = 0;                        // bytes of batch written since ends began
        QByteArray block;
        int blockBytes = 0; // of batch, in block
        quint64 blockSeq = 0;
        size_t blockLast = 0; // the entry in ends of block's last record
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (!batch.isEmpty()) {
                wake.wait_for(lock, std::chrono::milliseconds(kRetryMs), [this] { return stopping || flushRequested; });
            } else {
                if (pending.isEmpty())
                    wake.wait(lock, [this] { return stopping || flushRequested || !pending.isEmpty(); });
                if (!pending.isEmpty())
                    wake.wait_for(lock, std::chrono::milliseconds(config.maxDelayMs), [this] { return batchReady(); });
            }

            const qint64 shift = trimmed + batch.size();
            for (const LogBufferFile::RecordEnd &end : pendingEnds)
                ends.push_back({end.end + shift, end.seq});
            pendingEnds.clear();
            if (batch.isEmpty())
                batch.swap(pending);
            else
                batch.append(pending);
            pending.resize(0);
            pendingRecords = 0;
            flushRequested = false;
            readyNotified = false;
            waitingBytes = batch.size();
            const quint64 target = appended;
            const quint64 asked = flushesAsked;
            const bool last = stopping;
            const QByteArray path = filePath();
            const QByteArray key = recipient;
            settle(lock, buffer.lastReserved());
            lock.unlock();

            QByteArray failure;
            quint64 doneSeq = 0; // the last record now in the file, or dropped
            while (!batch.isEmpty()) {
                if (blockBytes == 0) {
                    const std::pair<int, size_t> next = nextBlock(ends, trimmed);
                    blockBytes = next.first;
                    blockLast = next.second;
                    blockSeq = ends[blockLast].seq;
                    block = seal(blockBytes == batch.size() ? batch : batch.left(blockBytes), key);
                }
                if (block.isEmpty()) {
                    std::fprintf(stderr, "xlog: %d bytes of log records dropped: cannot compress or encrypt them\n",
                                 blockBytes);
                    buffer.endHandOver(blockSeq);
                } else {
                    failure = handOver(buffer, path, block, blockSeq);
                    if (!failure.isEmpty())
                        break;
                }
                if (blockBytes == batch.size())
                    batch.resize(0);
                else
                    batch.remove(0, blockBytes);
                ends.erase(ends.begin(), ends.begin() + qint64(blockLast) + 1);
                trimmed = batch.isEmpty() ? 0 : trimmed + blockBytes;
                doneSeq = blockSeq;
                blockBytes = 0;
                block.clear();
            }
            reportWrite(path, failure);

            lock.lock();
            buffer.dropWritten(doneSeq);
            const QByteArray refused = buffer.takeWriteError();
            if (!refused.isEmpty())
                note(Level::Warning, __LINE__,
                     "log buffer file refused log records, " + refused
                         + "; they wait in memory until the log file takes them");
            waitingBytes = batch.size();
            if (batch.isEmpty() && refusedRecords > 0) {
                note(Level::Warning, __LINE__,
                     QByteArray::number(refusedRecords)
                         + " log records dropped: the log file did not take the records before them");
                refusedRecords = 0;
                flushRequested = true;
            }
            written = target;
            flushesTried = asked;
            drained.notify_all();
            if (last && (pending.isEmpty() || !failure.isEmpty())) {
                reportLeft(path, batch.size() + pending.size());
                return;
            }
            lock.unlock();
            buffer.giveRoomBack();
            lock.lock();
        }
    }
};

Appender::Impl *Appender::Impl::s_firstOpen = nullptr;

Appender &Appender::global()
{
    static Appender appender;
    return appender;
}

Appender::Appender() : d(new Impl(this)) {}

Appender::~Appender()
{
    close();
}

void Appender::setLevel(Level level)
{
    d->level.store(static_cast<int>(level));
}

Level Appender::level() const
{
    return static_cast<Level>(d->level.load());
}

bool Appender::admits(Level level) const
{
    return level != Level::None && static_cast<int>(level) >= d->level.load();
}

void Appender::setConsoleOutput(bool on)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->console = on;
}

bool Appender::open(const AppenderConfig &config)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->open)
        return true;
    if (d->stopping)
        return false; // a close is still ending the previous writer
    const QByteArray recipient = LogCipher::publicKeyFromHex(config.publicKeyHex);
    if (recipient.isEmpty() || config.logDir.isEmpty() || !QDir().mkpath(config.logDir))
        return false;
    // OpenSSL is set up now and its clean-up registered: the exit handler runs before it.
    Impl::registerExitHandler();
    d->config = config;
    d->config.maxDelayMs = qMax(1, config.maxDelayMs);
    d->config.writeWaitMs = qMax(0, config.writeWaitMs);
    d->pathStem = QFile::encodeName(QDir(config.logDir).filePath(config.namePrefix + QLatin1Char('_')));
    d->recipient = recipient;
    d->pending.clear();
    d->pendingEnds.clear();
    d->pendingRecords = 0;
    d->flushRequested = false;
    d->waitingBytes = 0;
    d->refusedRecords = 0;
    d->failedWrites = 0;
    if (!config.cacheDir.isEmpty() && QDir().mkpath(config.cacheDir)) {
        // What a session that ended without closing left goes first.
        LogBufferFile::Left left =
            d->buffer.open(QDir(config.cacheDir).filePath(config.namePrefix + QStringLiteral(".buffer")));
        if (!left.records.isEmpty()) {
            d->pending = left.records;
            d->pendingEnds.assign(left.ends.begin(), left.ends.end());
            d->pendingRecords = 1;
            ++d->appended;
        }
        if (!d->buffer.error().isEmpty())
            d->note(Level::Warning, __LINE__,
                    "log buffer file not used, " + d->buffer.error()
                        + "; log records wait in memory until the log file takes them");
    }
    d->open = true;
    d->linkOpen();
    d->writer = std::thread([this] { d->run(); });
    return true;
}

bool Appender::isOpen() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->open;
}

void Appender::write(const Record &record)
{
    write(record.level, record.tag, record.file, record.function, record.line, record.message.constData(),
          record.message.size());
}

void Appender::write(Level level, const QByteArray &tag, const QByteArray &file, const QByteArray &function, int line,
                     const char *message, int size)
{
    if (!admits(level))
        return;
    char stamp[kStampSize];
    const int stampLength = formatStamp(localNow(), stamp);
    // Formatted, and written into the buffer file, outside the lock: under it the record only
    // gets its place, so a line waits for no other caller's write. On the stack, not in a
    // thread-local buffer, which a record logged while the thread's objects are destroyed
    // would find gone.
    const RecordParts parts{level, stamp, stampLength, tag, file, function, NumberText(line), message, size};
    const int length = parts.length();
    char room[2048];
    QByteArray larger;
    char *frame = room;
    if (LogBufferFile::kFrameHeader + length > int(sizeof room)) {
        larger.resize(LogBufferFile::kFrameHeader + length);
        frame = larger.data();
    }
    const char *record = frame + LogBufferFile::kFrameHeader;
    parts.writeTo(frame + LogBufferFile::kFrameHeader);
    LogBufferFile::Slot slot;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (!d->open)
            return;
        if (d->waitingBytes + d->pending.size() >= kWaitingBytes) {
            if (++d->refusedRecords == 1)
                std::fprintf(stderr, "xlog: log records dropped: %lld bytes wait for the log file\n",
                             static_cast<long long>(d->waitingBytes + d->pending.size()));
            return;
        }
        if (d->pending.capacity() == 0)
            d->pending.reserve(int(kBatchBytes) + 4096);
        d->pending.append(record, length);
        slot = d->buffer.reserve(length);
        d->pendingEnds.push_back({d->pending.size(), slot.seq});
        if (d->console)
            std::fwrite(record, 1, static_cast<size_t>(length), stderr);
        ++d->pendingRecords;
        ++d->appended;
        // The writer wakes for the first record of a batch and once more when the batch is full.
        if (d->pendingRecords == 1) {
            d->wake.notify_one();
        } else if (!d->readyNotified && d->batchReady()) {
            d->readyNotified = true;
            d->wake.notify_one();
        }
    }
    // From here on the caller touches only its slot: the writer may have stopped waiting for it.
    if (slot.offset >= 0)
        LogBufferFile::finish(slot, LogBufferFile::writeRecord(slot, frame, length));
}

void Appender::flush()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->open)
        return;
    d->flushRequested = true;
    d->wake.notify_one();
}

void Appender::flushSync()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    if (!d->open)
        return;
    // A try that began before the call may have written everything already; the one the call
    // asks for (a block the log file refused is tried again) must have ended too.
    const quint64 target = d->appended;
    const quint64 ticket = ++d->flushesAsked;
    d->flushRequested = true;
    d->wake.notify_one();
    d->drained.wait(lock, [&] {
        return (d->written >= target && d->flushesTried >= ticket) || !d->writer.joinable();
    });
}

void Appender::close()
{
    std::thread writer;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (!d->open)
            return;
        d->open = false;
        d->unlinkOpen();
        d->stopping = true;
        d->wake.notify_one();
        writer = std::move(d->writer);
    }
    writer.join();
    std::lock_guard<std::mutex> lock(d->mutex);
    // The writer waited for the callers' writes up to its bound; one still under way after it
    // ends in nothing.
    d->buffer.close();
    d->stopping = false;
    d->drained.notify_all();
}

QString Appender::currentFilePath() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return QFile::decodeName(d->filePath());
}

} // namespace xlog
