#pragma once

#include <QObject>
#include <QString>

// The log facade: one process-wide object over the asynchronous file appender.
class XLogImp : public QObject
{
    Q_OBJECT
public:
    explicit XLogImp(QObject *parent = nullptr);

    static XLogImp *instance();

    // Opens the appender: Info level, no console output, asynchronous, files "vorx*" in
    // the log folder, the buffer's file in the cache folder.
    void init(const QString &cacheDir, const QString &logDir);
    // Writes one Info record.
    void i(const QString &message);
    // The same for a message already in UTF-8, as the log line hands it on.
    void i(const char *utf8, int size);
    // Asks the appender to write its buffer; returns at once.
    void flush();
    // Flushes and closes the appender; later messages reach only the debug stream.
    void close();
};
