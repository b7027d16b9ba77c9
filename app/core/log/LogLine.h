#pragma once

#include "XLogImp.h"

#include "platform/log/LocalClock.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

// yyyy-MM-dd hh:mm:ss.zzz, the year unpadded.
inline QString logTimeString(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    xlog::LocalTime fields;
    fields.year = d.year();
    fields.month = d.month();
    fields.day = d.day();
    fields.hour = t.hour();
    fields.minute = t.minute();
    fields.second = t.second();
    fields.msec = t.msec();
    char stamp[xlog::kStampSize];
    return QString::fromLatin1(stamp, xlog::formatStamp(fields, stamp));
}

// The local time of the log line; touches no file between the once-a-minute zone look-ups.
inline QString currentTimeString()
{
    char stamp[xlog::kStampSize];
    return QString::fromLatin1(stamp, xlog::formatStamp(xlog::localNow(), stamp));
}

// The text after the last '/' or '\' of a source path, or the whole path.
inline QString logFileBaseName(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    return QString::fromUtf8(base);
}

// One log site's output: the debug message ("base" line function "time stamp" "message",
// as the Qt debug stream writes those items), and with toFacade the facade text through
// XLogImp::i. Both are built in buffers of the calling thread, so a line of printable
// ASCII allocates nothing of its own.
void writeLogLine(const char *file, int line, const char *function, const QString &message, bool toFacade);

// Writes the message to the debug stream only.
inline void debugLine(const char *file, int line, const char *function, const QString &message)
{
    writeLogLine(file, line, function, message, false);
}

// Writes the message to the debug stream and through the log facade.
inline void logLine(const char *file, int line, const char *function, const QString &message)
{
    writeLogLine(file, line, function, message, true);
}

#define LOG_LINE(message) ::logLine(__FILE__, __LINE__, __func__, (message))
#define DEBUG_LINE(message) ::debugLine(__FILE__, __LINE__, __func__, (message))
