#include "platform/log/LogAppender.h"

#include "platform/log/LocalClock.h"
#include "platform/log/LogBufferFile.h"
#include "platform/log/LogCipher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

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

struct Appender::Impl
{
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    QByteArray pending; // formatted records not yet taken by the writer
    size_t pendingRecords = 0;
    std::thread writer;
    AppenderConfig config;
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

    QString filePath() const
    {
        return QDir(config.logDir).filePath(config.namePrefix + QLatin1Char('_')
                                            + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                            + QStringLiteral(".xlog"));
    }

    bool batchReady() const
    {
        return stopping || flushRequested || pendingRecords >= kBatchRecords || pending.size() >= kBatchBytes;
    }

    // Empty when the batch is in the file; otherwise why it was dropped.
    static QString writeBatch(const QByteArray &plain, const QString &path, const QByteArray &key)
    {
        const QByteArray packed = compress(plain);
        const QByteArray block = packed.isEmpty() ? QByteArray() : LogCipher::seal(key, packed);
        if (block.isEmpty())
            return QStringLiteral("cannot compress or encrypt the records");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return file.errorString();
        if (file.write(block) != block.size() || !file.flush())
            return file.errorString();
        return {};
    }

    // One line for the first batch dropped, one with the count when more followed.
    void reportDrop(const QString &path, const QString &reason)
    {
        if (++droppedBatches == 1)
            std::fprintf(stderr, "xlog: log records dropped, cannot write %s: %s\n", qPrintable(path),
                         qPrintable(reason));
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
            const QString path = filePath();
            const QByteArray key = recipient;
            lock.unlock();

            const QString failure = batch.isEmpty() ? QString() : writeBatch(batch, path, key);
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

Appender &Appender::global()
{
    static Appender appender;
    return appender;
}

Appender::Appender() : d(new Impl) {}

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
    d->config = config;
    d->config.maxDelayMs = qMax(1, config.maxDelayMs);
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
    return d->filePath();
}

} // namespace xlog
