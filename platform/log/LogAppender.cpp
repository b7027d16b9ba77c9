#include "platform/log/LogAppender.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <zlib.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace xlog {

namespace {

const char kLevelLetters[] = "VDIWEF";

QByteArray formatRecord(const Record &r)
{
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray line;
    line.reserve(96 + r.message.size());
    line += '[';
    line += kLevelLetters[static_cast<int>(r.level) % 6];
    line += "][";
    line += now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
    line += "][";
    line += QByteArray::number(static_cast<qint64>(::getpid()));
    line += ", ";
    line += QByteArray::number(static_cast<qint64>(::syscall(SYS_gettid)));
    line += "][";
    line += r.tag;
    line += "][";
    line += r.file;
    line += ", ";
    line += r.function;
    line += ", ";
    line += QByteArray::number(r.line);
    line += "][";
    line += r.message;
    line += '\n';
    return line;
}

// One block: magic byte, 32-bit little-endian length, zlib stream of the batch.
QByteArray compressBlock(const QByteArray &plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray packed(static_cast<int>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                  reinterpret_cast<const Bytef *>(plain.constData()),
                  static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    packed.resize(static_cast<int>(size));
    QByteArray block;
    block += char(0x06);
    const quint32 n = static_cast<quint32>(packed.size());
    for (int i = 0; i < 4; ++i)
        block += char((n >> (8 * i)) & 0xff);
    block += packed;
    return block;
}

} // namespace

struct Appender::Impl
{
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<QByteArray> pending;
    std::thread writer;
    AppenderConfig config;
    std::atomic<int> level{static_cast<int>(Level::Info)};
    bool console = false;
    bool open = false;
    bool stopping = false;
    bool flushRequested = false;
    quint64 appended = 0;
    quint64 written = 0;

    QString currentFilePath() const
    {
        return QDir(config.logDir).filePath(
            config.namePrefix + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
            + QStringLiteral(".xlog"));
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait_for(lock, std::chrono::seconds(15),
                          [this] { return stopping || flushRequested || pending.size() >= 64; });
            std::deque<QByteArray> batch;
            batch.swap(pending);
            const quint64 target = appended;
            flushRequested = false;
            const bool last = stopping;
            lock.unlock();

            if (!batch.empty()) {
                QByteArray plain;
                for (const QByteArray &line : batch)
                    plain += line;
                QFile file(currentFilePath());
                if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                    file.write(compressBlock(plain));
            }

            lock.lock();
            written = target;
            drained.notify_all();
            if (last && pending.empty())
                return;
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
    return static_cast<int>(level) >= d->level.load() && level != Level::None;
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
    if (!QDir().mkpath(config.logDir))
        return false;
    if (!config.cacheDir.isEmpty())
        QDir().mkpath(config.cacheDir);
    d->config = config;
    d->stopping = false;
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
    if (!admits(record.level))
        return;
    QByteArray line = formatRecord(record);
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->open)
        return;
    if (d->console)
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    d->pending.push_back(std::move(line));
    ++d->appended;
    if (d->pending.size() >= 64)
        d->wake.notify_one();
}

void Appender::flush()
{
    std::lock_guard<std::mutex> lock(d->mutex);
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
    d->drained.wait(lock, [&] { return d->written >= target || !d->open; });
}

void Appender::close()
{
    std::thread writer;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (!d->open)
            return;
        d->stopping = true;
        d->wake.notify_one();
        writer = std::move(d->writer);
    }
    if (writer.joinable())
        writer.join();
    std::lock_guard<std::mutex> lock(d->mutex);
    d->open = false;
    d->drained.notify_all();
}

} // namespace xlog
