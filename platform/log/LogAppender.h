#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Asynchronous file appender behind the log facade. Callers append records to a
// buffer; a writer thread takes them in batches, compresses each batch with zlib,
// encrypts it to the configured public key (see LogCipher) and appends the block to
// "<prefix>_yyyyMMdd.xlog" in the log folder. With a cache folder, the buffer is mirrored
// in "<prefix>.buffer" there, so records not yet written when the process ends without
// closing reach the log file when the next session opens, each once, wherever a kill stopped
// the writes of either file (see LogBufferFile). A caller formats its record and writes it
// into the buffer file outside the appender's lock, which it holds only to give the record a
// place; a caller held up in that write holds up no other record, and the close no longer than
// writeWaitMs. The buffer file is written with pwrite, never through a mapping, so no write of the
// log raises a signal: a buffer file whose blocks cannot be reserved (a full disk) is not
// used, and the log says so once; one that refuses a write takes no more records until the
// log file has those before them, and the log says so once for each run of refusals. Records
// the log file refuses (a full disk) wait in memory, up to a few MiB, and are tried again
// every half second until it takes them; a part of a block it took is cut off again.
// Standard error gets one line when the file first refuses, one when it takes them again,
// and one at the close for what it never took; records beyond the bound are dropped, and
// counted in the log.
// A process that ends through exit or a return from main without closing still has its
// records written: open appenders are closed at exit, before the statics are destroyed;
// records written after that are dropped.
namespace xlog {

enum class Level { Verbose = 0, Debug, Info, Warning, Error, Fatal, None };

struct AppenderConfig
{
    QString cacheDir; // holds the buffer file; empty: the buffer lives in memory only
    QString logDir;
    QString namePrefix;
    QByteArray publicKeyHex; // secp256k1 point, X and Y as 128 hex digits
    int maxDelayMs = 1000;   // longest time a record waits in the buffer
    // Longest time the writer waits for a caller's write into the buffer file before its record
    // goes to the log file without it: a page-cache write takes microseconds, and a whole log
    // call at most 20 ms on a loaded machine, so only a stalled disk or a thread stopped in its
    // write outlasts it; the close waits as long at most.
    int writeWaitMs = 100;
};

struct Record
{
    Level level = Level::Info;
    QByteArray tag;
    QByteArray file;
    QByteArray function;
    int line = 0;
    QByteArray message; // UTF-8
};

class Appender
{
public:
    static Appender &global();

    Appender();
    ~Appender();
    Appender(const Appender &) = delete;
    Appender &operator=(const Appender &) = delete;

    void setLevel(Level level);
    Level level() const;
    bool admits(Level level) const;
    void setConsoleOutput(bool on);

    // Starts the writer thread. Returns false when the log folder cannot be made or
    // the public key is not a valid point; nothing is written then.
    bool open(const AppenderConfig &config);
    bool isOpen() const;
    void write(const Record &record);
    // The same record from its parts; the message is size bytes of UTF-8. The record is
    // formatted on the caller's stack and copied into the buffer: nothing is allocated for a
    // record of up to 2 KiB.
    void write(Level level, const QByteArray &tag, const QByteArray &file, const QByteArray &function, int line,
               const char *message, int size);
    // Asks the writer to write what it holds; returns at once.
    void flush();
    // Waits until the writer has tried to write everything appended so far, in a try that began
    // after the call and has ended: it is in the file unless the file refused it.
    void flushSync();
    // Writes what is buffered, ends the writer thread and closes the file. Later
    // writes are dropped.
    void close();

    // The file records go to today.
    QString currentFilePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xlog
