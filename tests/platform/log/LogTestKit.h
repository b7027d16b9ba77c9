#pragma once

// What the log appender's tests share: a configuration with the test key, a record, the
// decoded text of a log folder, a capture of standard error and a child process to run in.
#include "platform/log/LogAppender.h"
#include "platform/log/LogTestKey.h"
#include "platform/log/decoder/LogDecoder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace logtest {

inline xlog::AppenderConfig testConfig(const QString &dir, int maxDelayMs = 1000)
{
    xlog::AppenderConfig config;
    config.logDir = dir;
    config.namePrefix = QStringLiteral("vorx");
    config.publicKeyHex = logtestkey::publicHex();
    config.maxDelayMs = maxDelayMs;
    return config;
}

inline xlog::Record record(const QByteArray &message, xlog::Level level = xlog::Level::Info)
{
    xlog::Record r;
    r.level = level;
    r.tag = "tag";
    r.file = "file.cpp";
    r.function = "func";
    r.line = 7;
    r.message = message;
    return r;
}

// A record as the appender formats it, of size bytes: the message padded with 'x'.
inline QByteArray recordLine(const QByteArray &message, int size)
{
    const QByteArray head = "[I][2026-12-17 21:00:00.000][4242, 4243][tag][file.cpp, func, 7][" + message;
    return head + QByteArray(qMax(0, size - head.size() - 2), 'x') + "]\n";
}

// Writes a buffer file of the appender's earlier layout as a session that ended without
// closing left it: "VXB1", the count of record bytes that follow (32 bits, host order), the
// records, then zeros up to the header and 256 KiB. count -1: the records' size.
inline bool writeOldBufferFile(const QString &path, const QByteArray &records, qint64 count = -1)
{
    const quint32 header = quint32(count < 0 ? records.size() : count);
    QByteArray bytes("VXB1");
    bytes.append(reinterpret_cast<const char *>(&header), sizeof header);
    bytes += records;
    bytes.append(qMax(0, 8 + 256 * 1024 - bytes.size()), '\0');
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QStringList logFiles(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Decodes every file of the folder with the given key.
inline xlog::LogDecoder::Result decodeFolder(const QString &dir, const QByteArray &key = logtestkey::privateHex())
{
    const xlog::LogDecoder decoder(key);
    xlog::LogDecoder::Result all;
    for (const QString &name : logFiles(dir)) {
        const xlog::LogDecoder::Result r = decoder.decodeFile(QDir(dir).filePath(name));
        all.text += r.text;
        all.blocks += r.blocks;
        all.damaged += r.damaged;
    }
    return all;
}

// Runs body in a child process, which then ends; how it ended: "exit 0", "signal 7".
inline QString runInChild(const std::function<void()> &body)
{
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    if (child < 0)
        return QStringLiteral("no child");
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return QStringLiteral("lost child");
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1").arg(WTERMSIG(status));
    return QStringLiteral("exit %1").arg(WEXITSTATUS(status));
}

// Sends standard error to a file while it lives.
class StderrCapture
{
public:
    StderrCapture() : m_file(TestEnvironment::root() + QStringLiteral("/stderr-XXXXXX"))
    {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Ends the capture and returns its lines.
    QList<QByteArray> lines()
    {
        restore();
        m_file.seek(0);
        QList<QByteArray> all = m_file.readAll().split('\n');
        all.removeAll(QByteArray());
        return all;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace logtest
