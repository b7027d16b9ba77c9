#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <memory>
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
// short). The file's blocks are reserved before a record goes into them, so where the
// filesystem writes in place no write is refused; a file whose blocks cannot be reserved takes
// no records.
//
// Every record is a frame of its own, written once with one pwrite into a ring: a magic, its
// sequence number, its length and a CRC, so the next start finds the whole ones by scanning and
// skips a frame a killed caller left half written. Nothing is moved: two state slots after the
// first 256 KiB of the ring, written in turn, hold the sequence number up to which the log file
// has the records (the frames up to it are dead and their room is reused), and, while a block
// goes to the log file, which records it carries, the file's name and size before it, and the
// block's length, CRC and first bytes. The next start looks for that block in the log file:
// found whole, its records are written; found in part at the end, the part is cut off and they
// are not. So a kill at any write leaves every record either in the log file or in the buffer
// file, once. A block whose note the disk refuses waits, as one the log file refuses does.
//
// The ring holds 256 KiB. When a record finds no room (the log file refuses blocks, or a burst
// outruns the writer), room is added after the state slots, each time as much as the ring had,
// up to 6 MiB in all: the frames of the 4 MiB of records the appender keeps waiting in memory,
// records of any size, so every record that waits is in the file. Room is added only once its
// blocks are reserved, and only while the filesystem keeps 64 MiB free beside it: on a full disk
// the ring stays at 256 KiB. It goes back to 256 KiB once the log file has every record.
// What the file cannot hold (no room, a record refused, a file that keeps refusing notes, which
// is cut to nothing) is in memory only, and so are the records after it until the log file has
// taken them.
//
// A caller's write the writer stops waiting for (a stalled disk, a thread cancelled in it) keeps
// its room in the ring until it ends, so no later frame goes where it may still write; its record
// goes to the log file without it, and its frame is judged at the next start as any other. At
// the close such a write ends in /dev/null, never in a file opened later under its descriptor.
//
// A file of the layout before the frames ("VXB1", a count, the records) is read once: its
// records are returned as one, and stay where they are until the log file has them; records go
// into frames after them (and into room added when the old ones leave too little) from the first
// one on. The note of their hand-over goes into the second state slot, so a kill before the count
// after it is noted writes them again only if the log file does not have them; a note the file
// refuses lets the block go without it, and a kill then, before the count is noted, writes the
// block's records twice.
//
// Threads: the appender's mutex guards everything but what is marked otherwise. writeRecord and
// finish run on a caller's thread without the mutex, for the slot reserve handed it;
// beginHandOver and endHandOver run on the writer thread without the mutex, and only the writer
// calls them, writing, giveUp and dropWritten.
class LogBufferFile
{
public:
    // Bytes in front of a record in its frame.
    static constexpr int kFrameHeader = 20;
    // The ring's room at the open, and the most it grows to.
    static constexpr qint64 kRingBytes = 256 * 1024;
    static constexpr qint64 kMostRingBytes = 6 * 1024 * 1024;

    // What a caller's write touches after the mutex; it outlives the file while a write the
    // writer gave up on may still end.
    struct Writes;

    // Where a record goes: its sequence number, and the offset of its frame in the file, -1
    // when it is in memory only.
    struct Slot
    {
        quint64 seq = 0;
        qint64 offset = -1;
        Writes *writes = nullptr; // not owned
        int cell = -1;
        int fd = -1;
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

    LogBufferFile();
    LogBufferFile(const LogBufferFile &) = delete;
    LogBufferFile &operator=(const LogBufferFile &) = delete;
    ~LogBufferFile();

    // Opens the file, creating it when missing; returns the records a previous session left in
    // it and the log file does not have, which stay in the file until they are dropped as
    // written. A file another running process holds (a second copy of the program) is left to
    // it, and a file whose blocks cannot be reserved takes no records: the buffer then lives in
    // memory only, and error() says why in the second case.
    Left open(const QString &path);
    // Closes the file at once; a caller's write still under way, or given up on, goes to
    // /dev/null if it has not reached the file yet.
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
    // of size bytes. 0, or the errno value of the refusal. Without the mutex; finish must
    // follow.
    static int writeRecord(const Slot &slot, char *frame, int size);
    // The caller's write of the slot's record ended: 0, or the errno value of its refusal.
    // Without the mutex, and the last the caller touches of the file.
    static void finish(const Slot &slot, int error);
    // Reserves, writes and finishes the record: for records of the appender's own.
    quint64 append(const char *line, int size);

    // The sequence number of the last record reserved: the writes of the records up to it
    // must end, or be given up on, before their records go to the log file.
    quint64 lastReserved() const { return m_nextSeq - 1; }
    // Whether a write of a record up to lastSeq is still under way; takes note of the writes
    // the file refused meanwhile.
    bool writing(quint64 lastSeq);
    // The writes of records up to lastSeq still under way are no longer waited for: their
    // records go to the log file without them, and their room stays taken until they end.
    void giveUp(quint64 lastSeq);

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
    // Writer thread, without the mutex, after dropWritten: frees the blocks of the room added
    // to the ring once the log file has every record (a truncation that takes milliseconds).
    void giveRoomBack();
    // Whether the file holds every record not yet written.
    bool holdsAll() const;
    // The bytes of ring the file has room for now.
    qint64 ringBytes() const;

private:
    struct Frame
    {
        quint64 seq;
        qint64 offset;
        qint64 size;
    };
    // Frames in order of their sequence numbers; those up to a number leave at once.
    class Frames
    {
    public:
        bool empty() const { return m_first == m_frames.size(); }
        const Frame &front() const { return m_frames[m_first]; }
        void push_back(const Frame &frame) { m_frames.push_back(frame); }
        void clear()
        {
            m_frames.clear();
            m_first = 0;
        }
        void dropUpTo(quint64 seq);

    private:
        std::vector<Frame> m_frames;
        size_t m_first = 0;
    };
    // A part of the ring: the first 256 KiB, or room added after the state slots. Each is a
    // ring of its own whose frames are in order.
    struct Segment
    {
        qint64 start;
        qint64 end;
        qint64 head;   // where the next frame goes
        Frames frames; // the records in it not yet written
    };
    // Room no frame may take: the old layout's records until the log file has them (cell -1),
    // or the frame of a write given up on until it ends.
    struct Held
    {
        qint64 start;
        qint64 end;
        int cell;
        quint64 seq;
    };

    // Writes the next state slot with the records written up to consumed and, when intent is
    // not empty, the hand-over it describes; 0, or the errno value of the refusal. Writer only.
    int writeState(quint64 consumed, const QByteArray &intent);
    // Cuts the file to nothing after a refusal. Writer only.
    void cut(int error);
    // Where a frame of size bytes goes, and in which segment; -1 when it has no room.
    qint64 place(qint64 size, int *segment) const;
    qint64 placeIn(const Segment &segment, qint64 size) const;
    // The first offset from from on where size bytes fit before to, clear of the room held;
    // -1 when there is none.
    qint64 fit(qint64 from, qint64 to, qint64 size) const;
    // Adds the next segment once its blocks are reserved; whether it did.
    bool grow();
    bool empty() const;
    // Whether a write is under way or given up on and not ended.
    bool writesLeft() const;
    void noteRefusal(int error);

    int m_fd = -1; // holds the lock
    bool m_takes = false;
    QByteArray m_name;
    QByteArray m_error;
    QByteArray m_writeError; // not yet taken
    std::unique_ptr<Writes> m_writes;

    quint64 m_nextSeq = 1;
    quint64 m_dropped = 0; // the records up to it are in the log file
    quint64 m_missing = 0; // the last record in memory only
    std::vector<Segment> m_segments;
    std::vector<Held> m_held;
    std::vector<Frame> m_cellFrames; // by cell: the frame its write goes to
    int m_nextCell = 0;
    bool m_growthRefused = false; // since the log file last took records
    std::atomic<bool> m_givingBack{false}; // the room added is gone, its blocks not yet freed; set by the writer
    bool m_legacy = false;        // the old layout's records are not yet written

    // The writer's own.
    quint64 m_generation = 0;   // of the last state written
    quint64 m_fileConsumed = 0; // the state's record count
    int m_stateError = 0;       // a state write refused since the last dropWritten
    int m_noteRefusals = 0;     // hand-over notes refused in a row
    bool m_cut = false;         // the file was cut since the last dropWritten
    bool m_emptied = false;     // a file that took no records, emptied once its records were written
};

} // namespace xlog
