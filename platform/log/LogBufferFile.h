#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <deque>
#include <vector>

namespace xlog {

// Test seam: called before each write to the buffer file and before each block goes to the
// log file, with the file, the bytes and where they go (offset -1: appended; what Cut: the
// file is cut to nothing). A hook that returns an errno value has the write refused with it;
// 0 lets it go on. None by default.
enum class LogWrite { Record, State, Cut, Block };
using LogWriteHook = int (*)(LogWrite what, int fd, const char *bytes, size_t size, qint64 offset);
void setLogWriteHook(LogWriteHook hook);
// The hook's answer for a write; 0 without a hook.
int logWriteHook(LogWrite what, int fd, const char *bytes, size_t size, qint64 offset);

// The appender's records not yet in the log file, kept in a file of the cache folder so they
// reach the log when the process dies without closing the appender. Written with pwrite, never
// through a mapping: what is written is in the page cache at once, and a write the disk refuses
// comes back as an error code, where one through a shared mapping raises SIGBUS (on a full
// btrfs, which puts a changed block elsewhere, or past the end of a file another process cut
// short). The file's blocks are reserved at the open, so where the filesystem writes in place
// no write is refused; a file whose blocks cannot be reserved takes no records.
//
// Every record is a frame of its own, written once with one pwrite into a ring: a magic, its
// sequence number, its length and a CRC, so the next start finds the whole ones by scanning and
// skips a frame a killed caller left half written. Nothing is moved: two state slots at the
// front, written in turn, hold the sequence number up to which the log file has the records
// (the frames up to it are dead and their room is reused), and, while a block goes to the log
// file, which records it carries, the file's name and size before it, and the block's length,
// CRC and first bytes. The next start looks for that block in the log file: found whole, its
// records are written; found in part at the end, the part is cut off and they are not. So a
// kill at any write leaves every record either in the log file or in the buffer file, once.
// A block whose note the disk refuses waits, as one the log file refuses does. What the file
// cannot hold (no room in the ring, a record refused, a file that keeps refusing notes, which is
// cut to nothing) is in memory only, and so are the records after it until the log file has
// taken them.
//
// A file of the layout before the frames ("VXB1", a count, the records) is read once: its
// records are returned as one, and the file takes no records until the log file has them; then
// it is laid out anew. The note of their hand-over goes into the second state slot, past the
// old records, so a kill before the file is laid out anew writes them again only if the log
// file does not have them; a note the file refuses lets the block go without it, and a kill
// then, before the file is laid out anew, writes them twice.
//
// Threads: the appender's mutex guards everything but what is marked otherwise. writeRecord and
// written run on a caller's thread without the mutex, for the slot reserve handed it;
// beginHandOver and endHandOver run on the writer thread without the mutex, and only the writer
// calls them, nextEpoch and dropWritten.
class LogBufferFile
{
public:
    // Bytes in front of a record in its frame.
    static constexpr int kFrameHeader = 20;

    // Where a record goes: its sequence number, and the offset of its frame in the file, -1
    // when it is in memory only.
    struct Slot
    {
        quint64 seq = 0;
        qint64 offset = -1;
        int epoch = 0;
    };
    // The end of a record in a run of records, counted from the run's start, and its sequence
    // number.
    struct RecordEnd
    {
        qint64 end = 0;
        quint64 seq = 0;
    };
    // What a previous session left: the records, in order, and where each one ends.
    struct Left
    {
        QByteArray records;
        std::vector<RecordEnd> ends;
    };

    LogBufferFile() = default;
    LogBufferFile(const LogBufferFile &) = delete;
    LogBufferFile &operator=(const LogBufferFile &) = delete;
    ~LogBufferFile();

    // Opens the file, creating it when missing; returns the records a previous session left in
    // it and the log file does not have, which stay in the file until they are dropped as
    // written. A file another running process holds (a second copy of the program) is left to
    // it, and a file whose blocks cannot be reserved takes no records: the buffer then lives in
    // memory only, and error() says why in the second case.
    Left open(const QString &path);
    // Waits for no caller's write: the appender closes it once none is under way.
    void close();
    // Whether records appended go into the file.
    bool takesRecords() const { return m_takes; }
    // Why the last open left the buffer in memory only; empty when the file takes records or
    // another process holds it.
    QByteArray error() const { return m_error; }
    // Why the file refused a write since the last call, once per run of refusals; empty when
    // it refused none.
    QByteArray takeWriteError();

    // The next record's sequence number and place, for a record of size bytes. Every record
    // the appender keeps gets one, in order.
    Slot reserve(int size);
    // Writes the record into its slot: frame holds kFrameHeader bytes of room, then the record
    // of size bytes. 0, or the errno value of the refusal. Without the mutex; written or refused
    // must follow.
    int writeRecord(const Slot &slot, char *frame, int size) const;
    // The slot's record is in the file. Without the mutex.
    void written(const Slot &slot);
    // The file refused the slot's record.
    void refused(const Slot &slot, int error);
    // Reserves, writes and finishes the record: for records of the appender's own.
    quint64 append(const char *line, int size);

    // Records reserved from now on go with the next hand-over; returns the epoch of those
    // reserved before, whose writes must end before their records go to the log file.
    int nextEpoch();
    // Whether no write of the epoch is under way.
    bool settled(int epoch) const { return m_inFlight[epoch].load(std::memory_order_acquire) == 0; }
    // Whether no write at all is under way.
    bool idle() const { return settled(0) && settled(1); }

    // Writer thread, without the mutex. Before a block goes to the log file at logPath, which
    // is logSizeBefore bytes long: notes that the block carries the records up to lastSeq. 0
    // when the block may go; else the errno value of the refused note, and the block waits.
    int beginHandOver(const QByteArray &logPath, qint64 logSizeBefore, const QByteArray &block, quint64 lastSeq);
    // After the log file took the block (or its records were dropped): the records up to
    // lastSeq are written.
    void endHandOver(quint64 lastSeq);
    // Under the mutex, after a hand-over: the records up to lastSeq (0: none) are written, and
    // their room is free; also takes note of a state the file refused.
    void dropWritten(quint64 lastSeq);
    // Whether the file holds every record not yet written.
    bool holdsAll() const { return m_fd >= 0 && m_missing <= m_dropped; }

private:
    struct Frame
    {
        quint64 seq;
        qint64 offset; // in the ring
        qint64 size;
    };

    // Writes the next state slot with the records written up to consumed and, when intent is
    // not empty, the hand-over it describes; 0, or the errno value of the refusal. Writer only.
    int writeState(quint64 consumed, const QByteArray &intent);
    // Cuts the file to nothing after a refusal. Writer only.
    void cut(int error);
    // The old layout's records are in the log file: the file is cut to nothing and reserved
    // again for frames. Writer only.
    void layOutAnew();
    // Where a frame of size bytes goes in the ring; -1 when it has no room.
    qint64 place(qint64 size) const;
    void noteRefusal(int error);

    int m_fd = -1; // holds the lock
    bool m_takes = false;
    QByteArray m_name;
    QByteArray m_error;
    QByteArray m_writeError; // not yet taken
    std::atomic<bool> m_refusing{false}; // the last write was refused; cleared also without the mutex

    quint64 m_nextSeq = 1;
    quint64 m_dropped = 0; // the records up to it are in the log file
    quint64 m_missing = 0; // the last record in memory only
    std::deque<Frame> m_frames; // the records in the ring not yet written, in order
    qint64 m_head = 0;          // where the next frame goes in the ring
    int m_epoch = 0;
    std::atomic<int> m_inFlight[2] = {{0}, {0}}; // writes under way, by epoch

    // The writer's own.
    quint64 m_generation = 0;   // of the last state written
    quint64 m_fileConsumed = 0; // the state's record count
    int m_stateError = 0;       // a state write refused since the last dropWritten
    int m_noteRefusals = 0;     // hand-over notes refused in a row
    bool m_cut = false;         // the file was cut since the last dropWritten
    bool m_emptied = false;     // a file that took no records, emptied once its records were written
    bool m_legacy = false;      // a file of the old layout whose records are not yet written
};

} // namespace xlog
