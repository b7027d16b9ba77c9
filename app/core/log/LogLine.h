#pragma once

#include "XLogImp.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

// yyyy-MM-dd hh:mm:ss.zzz, the year unpadded.
inline QString logTimeString(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.msec(), 3, 10, QLatin1Char('0'));
}

// The local time of the log line.
inline QString currentTimeString()
{
    return logTimeString(QDateTime::currentDateTime());
}

// The text after the last '/' or '\' of a source path, or the whole path.
inline QString logFileBaseName(const char *path)
{
    const QString p = QString::fromUtf8(path);
    const int slash = qMax(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? p : p.mid(slash + 1);
}

// Writes the message to the debug stream only.
inline void debugLine(const char *file, int line, const char *function, const QString &message)
{
    QMessageLogger().debug() << logFileBaseName(file) << line << function << currentTimeString() << message;
}

// Writes the message to the debug stream and through the log facade.
inline void logLine(const char *file, int line, const char *function, const QString &message)
{
    const QString base = logFileBaseName(file);
    QMessageLogger().debug() << base << line << function << currentTimeString() << message;
    XLogImp::instance()->i(QLatin1Char(' ') + base + QLatin1Char(' ') + QString::fromUtf8(function)
                           + QLatin1Char(' ') + QString::number(line) + QLatin1Char(' ') + message);
}

#define LOG_LINE(message) ::logLine(__FILE__, __LINE__, __func__, (message))
#define DEBUG_LINE(message) ::debugLine(__FILE__, __LINE__, __func__, (message))
