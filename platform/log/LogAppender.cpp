#include "platform/log/LogAppender.h"

#include "platform/log/LocalClock.h"
#include "platform/log/LogBufferFile.h"
#include "platform/log/LogCipher.h"

#include <QDir>
#include <QFile>

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace xlog {

namespace {

const char kLevelLetters[] = "VDIWEF";
constexpr size_t kBatchRecords = 64;
constexpr qint64 kBatchBytes = 256 * 1024;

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

// [I][2024-03-05 07:08:09.045][pid, tid][tag][file, function, line][message], appended to out.
void appendRecord(QByteArray &out, Level level, const char *stamp, int stampLength, const QByteArray &tag,
                  const QByteArray &file, const QByteArray &function, int line, const char *message, int size)
{
    static const NumberText pid(static_cast<qint64>(::getpid()));
    thread_local const NumberText tid(static_cast<qint64>(::syscall(SYS_gettid)));
    const NumberText lineText(line);
    const int start = out.size();
    // Written in place: the level letter and the brackets, commas and blanks take 20 bytes.
    out.resize(start + 20 + stampLength + pid.size + tid.size + tag.size() + file.size() + function.size()
               + lineText.size + size);
    char *at = out.data() + start;
    *at++ = '[';
    *at++ = kLevelLetters[static_cast<int>(level) % 6];
    at = put(at, "][", 2);
    at = put(at, stamp, stampLength);
    at = put(at, "][", 2);
    at = put(at, pid.digits, pid.size);
    at = put(at, ", ", 2);
    at = put(at, tid.digits, tid.size);
    at = put(at, "][", 2);
    at = put(at, tag);
    at = put(at, "][", 2);
    at = put(at, file);
    at = put(at, ", ", 2);
    at = put(at, function);
    at = put(at, ", ", 2);
    at = put(at, lineText.digits, lineText.size);
    at = put(at, "][", 2);
    at = put(at, message, size);
    at = put(at, "]\n", 2);
    Q_ASSERT(at == out.constData() + out.size());
}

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

// Appends bytes to the file at path, creating it; empty on success, else why not.
QByteArray appendToFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errorText(errno);
    const char *at = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return errorText(error);
        }
        at += n;
        left -= size_t(n);
    }
    if (::close(fd) != 0)
        return errorText(errno);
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
    LogBufferFile buffer;
    quint64 droppedBatches = 0; // since the last batch written, or the open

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

    // Empty when the batch is in the file; otherwise why it was dropped.
    static QByteArray writeBatch(const QByteArray &plain, const QByteArray &path, const QByteArray &key)
    {
        const QByteArray packed = compress(plain);
        const QByteArray block = packed.isEmpty() ? QByteArray() : LogCipher::seal(key, packed);
        if (block.isEmpty())
            return QByteArrayLiteral("cannot compress or encrypt the records");
        return appendToFile(path, block);
    }

    // One line for the first batch dropped, one with the count when more followed.
    void reportDrop(const QByteArray &path, const QByteArray &reason)
    {
        if (++droppedBatches == 1)
            std::fprintf(stderr, "xlog: log records dropped, cannot write %s: %s\n", path.constData(),
                         reason.constData());
    }

    void reportDropCount()
    {
        if (droppedBatches > 1)
            std::fprintf(stderr, "xlog: %llu log record batches dropped in all\n",
                         static_cast<unsigned long long>(droppedBatches));
        droppedBatches = 0;
    }

    void run()
    {
        // The two buffers take turns: the callers append to one while the writer writes the
        // other, and each keeps its room.
        QByteArray batch;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (pending.isEmpty())
                wake.wait(lock, [this] { return stopping || flushRequested || !pending.isEmpty(); });
            if (!pending.isEmpty())
                wake.wait_for(lock, std::chrono::milliseconds(config.maxDelayMs), [this] { return batchReady(); });

            batch.swap(pending);
            pending.resize(0);
            buffer.batchTaken();
            pendingRecords = 0;
            flushRequested = false;
            readyNotified = false;
            const quint64 target = appended;
            const bool last = stopping;
            const QByteArray path = filePath();
            const QByteArray key = recipient;
            lock.unlock();

            const QByteArray failure = batch.isEmpty() ? QByteArray() : writeBatch(batch, path, key);
            if (!failure.isEmpty())
                reportDrop(path, failure);
            else if (!batch.isEmpty())
                reportDropCount(); // writing works again

            lock.lock();
            buffer.dropWritten();
            written = target;
            drained.notify_all();
            if (last && pending.isEmpty()) {
                reportDropCount();
                return;
            }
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
    d->pathStem = QFile::encodeName(QDir(config.logDir).filePath(config.namePrefix + QLatin1Char('_')));
    d->recipient = recipient;
    d->pending.clear();
    d->pendingRecords = 0;
    d->flushRequested = false;
    d->droppedBatches = 0;
    if (!config.cacheDir.isEmpty() && QDir().mkpath(config.cacheDir)) {
        // What a session that ended without closing left goes first.
        const QByteArray left =
            d->buffer.open(QDir(config.cacheDir).filePath(config.namePrefix + QStringLiteral(".buffer")));
        if (!left.isEmpty()) {
            d->pending = left;
            d->pendingRecords = 1;
            ++d->appended;
        }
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
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->open)
        return;
    const int start = d->pending.size();
    if (d->pending.capacity() == 0)
        d->pending.reserve(int(kBatchBytes) + 4096);
    appendRecord(d->pending, level, stamp, stampLength, tag, file, function, line, message, size);
    const char *appended = d->pending.constData() + start;
    const int length = d->pending.size() - start;
    if (d->console)
        std::fwrite(appended, 1, static_cast<size_t>(length), stderr);
    d->buffer.append(appended, length);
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
    const quint64 target = d->appended;
    d->flushRequested = true;
    d->wake.notify_one();
    d->drained.wait(lock, [&] { return d->written >= target || !d->writer.joinable(); });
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
