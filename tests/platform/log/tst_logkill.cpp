#include "platform/log/LogAppender.h"
#include "platform/log/LogBufferFile.h"
#include "platform/log/LogTestKit.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

using namespace logtest;

namespace {

// How the child ends at its step: before the write, or after writing half of its bytes.
enum class Kill { Before, Torn };

// The child's plan; set before the fork, read by the hook in the child.
std::atomic<int> g_step{0};
int g_killAt = 0;    // 0: never
int g_refuseAt = 0;  // this step's write is refused as by a full disk; 0: none
Kill g_kill = Kill::Before;
int g_acceptedFd = -1; // the child notes each record whose log call returned here

// Notes in the child a record that goes into the buffer file, "+" and its id.
void filed(const char *bytes, size_t size)
{
    const QByteArray frame = QByteArray::fromRawData(bytes, int(size));
    const int start = frame.indexOf("[file.cpp, func, 7][");
    if (start < 0 || g_acceptedFd < 0)
        return;
    const int from = start + 20;
    const int space = frame.indexOf(' ', from);
    const int end = frame.at(from) == 't' ? frame.indexOf(' ', space + 1) : space;
    const QByteArray line = '+' + frame.mid(from, end - from) + '\n';
    if (::write(g_acceptedFd, line.constData(), size_t(line.size())) != line.size())
        ::_exit(5);
}

// A caller held up in its write into the buffer file: the write of the record with this
// message waits until released.
QByteArray g_stallOn;
std::atomic<bool> g_stalled{false};
std::atomic<bool> g_released{false};
std::atomic<int> g_stallFd{-1}; // the descriptor the held-up write goes to
std::atomic<int> g_states{0}; // state notes written
std::atomic<int> g_blocks{0}; // blocks tried
bool g_refuseBlocks = false; // the log file refuses every block, as a full disk does

int killingHook(xlog::LogWrite what, int fd, const char *bytes, size_t size, qint64 offset)
{
    const int step = ++g_step;
    if (step == g_refuseAt)
        return ENOSPC;
    if (step != g_killAt) {
        if (what == xlog::LogWrite::Record)
            filed(bytes, size);
        if (what == xlog::LogWrite::State)
            ++g_states;
        if (what == xlog::LogWrite::Block && ++g_blocks && g_refuseBlocks)
            return ENOSPC;
        if (what == xlog::LogWrite::Record && !g_stallOn.isEmpty()
            && QByteArray::fromRawData(bytes, int(size)).contains(g_stallOn)) {
            g_stallFd = fd;
            g_stalled = true;
            for (int waited = 0; !g_released && waited < 60000; ++waited)
                QThread::msleep(1);
        }
        return 0;
    }
    if (g_kill == Kill::Torn && what != xlog::LogWrite::Cut && size > 1) {
        const ssize_t half = offset < 0 ? ::write(fd, bytes, size / 2) : ::pwrite(fd, bytes, size / 2, off_t(offset));
        (void)half;
    }
    ::kill(::getpid(), SIGKILL);
    return 0;
}

// Notes in the child that the record's log call returned.
void accepted(const QByteArray &id)
{
    const QByteArray line = id + '\n';
    if (::write(g_acceptedFd, line.constData(), size_t(line.size())) != line.size())
        ::_exit(5);
}

QByteArray message(const QByteArray &id, int padding)
{
    return id + ' ' + QByteArray(padding, 'x');
}

// Logs the record on a thread of its own and returns once its write is held (g_stallOn
// names it).
QThread *startHeldCaller(xlog::Appender *appender, const QByteArray &id)
{
    QThread *held = QThread::create([appender, id] {
        appender->write(record(message(id, 100)));
        accepted(id);
    });
    held->start();
    for (int waited = 0; !g_stalled && waited < 60000; ++waited)
        QThread::msleep(1);
    return held;
}

// Asks the writer to hand over what it has; false when no batch went within the bound.
bool flushAndAwaitHandOver(xlog::Appender *appender, int boundMs)
{
    const int states = g_states;
    appender->flush();
    QDeadlineTimer bound(boundMs);
    while (g_states < states + 2 && !bound.hasExpired())
        QThread::msleep(1);
    return g_states >= states + 2;
}

// A whole cycle of the buffer file, one write after another: records appended, handed over
// (note, block, note), appended beyond the ring's end so that it wraps, handed over, and more
// left to the next start.
void cycle(const xlog::AppenderConfig &config)
{
    auto *appender = new xlog::Appender; // never closed
    if (!appender->open(config))
        ::_exit(3);
    int n = 0;
    const auto log = [&](int count) {
        for (int i = 0; i < count; ++i, ++n) {
            const QByteArray id = "r" + QByteArray::number(n);
            appender->write(record(message(id, 20 * 1024)));
            accepted(id);
        }
    };
    log(8); // 160 KiB of the ring's 256
    appender->flushSync();
    log(6); // from 160 KiB on, the last two at its start
    appender->flushSync();
    log(3);
}

// The ids in the log text, each with its count, in order of their first appearance.
struct Seen
{
    QList<QByteArray> order;
    QMap<QByteArray, int> count;
};

Seen seenIn(const QByteArray &text)
{
    Seen seen;
    static const QRegularExpression re(QStringLiteral("\\]\\[(r\\d+|t\\d+ n\\d+) x*\\]$"));
    for (const QByteArray &line : text.split('\n')) {
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        const QByteArray id = m.captured(1).toUtf8();
        if (seen.count[id]++ == 0)
            seen.order << id;
    }
    return seen;
}

// What the child noted: the records whose log call returned, in order, and those that went
// into the buffer file.
struct Notes
{
    QList<QByteArray> accepted;
    QSet<QByteArray> filed;
};

// Runs plan in a child with the hook set; what it noted.
Notes runKilled(const std::function<void()> &plan, int killAt, Kill kill, int refuseAt, QString *ended)
{
    const QString path = TestEnvironment::freshFolder(QStringLiteral("notes")) + QStringLiteral("/accepted");
    g_acceptedFd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    g_step = 0;
    g_killAt = killAt;
    g_kill = kill;
    g_refuseAt = refuseAt;
    *ended = runInChild([&] {
        xlog::setLogWriteHook(&killingHook);
        plan();
        ::kill(::getpid(), SIGKILL); // what is left stays for the next start
    });
    ::close(g_acceptedFd);
    g_acceptedFd = -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Notes notes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith('+'))
            notes.filed.insert(line.mid(1));
        else if (!line.isEmpty())
            notes.accepted << line;
    }
    return notes;
}

// Every record accepted and in the buffer file is in the log once, any other at most once,
// in the order they were logged (ids of the form prefix<n>, or "t<thread> n<n>").
void checkLog(const QString &logDir, const Notes &notes, bool allFiled)
{
    const xlog::LogDecoder::Result result = decodeFolder(logDir);
    QCOMPARE(result.damaged, 0);
    const Seen seen = seenIn(result.text);
    for (const QByteArray &id : notes.accepted) {
        QVERIFY2(!allFiled || notes.filed.contains(id), id.constData());
        if (notes.filed.contains(id))
            QVERIFY2(seen.count.value(id) == 1, qPrintable(QStringLiteral("%1 written %2 times of %3 accepted")
                                                               .arg(QString::fromUtf8(id))
                                                               .arg(seen.count.value(id))
                                                               .arg(notes.accepted.size())));
    }
    for (auto it = seen.count.cbegin(); it != seen.count.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(QString::fromUtf8(it.key()) + QStringLiteral(" twice")));
    QMap<QByteArray, int> next;
    for (const QByteArray &id : seen.order) {
        const int at = id.startsWith('t') ? id.lastIndexOf('n') + 1 : 1;
        const QByteArray stream = id.left(at);
        QVERIFY2(id.mid(at).toInt() >= next.value(stream), id.constData());
        next[stream] = id.mid(at).toInt() + 1;
    }
}

// The next start, and one after it, which must find nothing more to write.
void restartTwice(const xlog::AppenderConfig &config)
{
    for (int start = 0; start < 2; ++start) {
        xlog::Appender next;
        QVERIFY(next.open(config));
        next.close();
    }
}

} // namespace

Q_DECLARE_METATYPE(Kill)

// A process killed at any write of the log's files, the buffer file's records, its notes and
// its cut, and the blocks of the log file, loses no record whose log call returned and has
// none written twice once the next start has written what it left.
class TestLogKill : public QObject
{
    Q_OBJECT
private:
    int m_cycleSteps = 0;

    xlog::AppenderConfig freshConfig()
    {
        xlog::AppenderConfig config = testConfig(TestEnvironment::freshFolder(QStringLiteral("log")), 3600 * 1000);
        config.cacheDir = TestEnvironment::freshFolder(QStringLiteral("cache"));
        return config;
    }

private slots:
    void initTestCase()
    {
        // The writes of a whole cycle, counted in a child that is not killed.
        const QString notes = TestEnvironment::freshFolder(QStringLiteral("count")) + QStringLiteral("/steps");
        const xlog::AppenderConfig config = freshConfig();
        const QString counted = runInChild([&] {
            g_acceptedFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            xlog::setLogWriteHook(&killingHook);
            cycle(config);
            QFile out(notes);
            if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(g_step.load())) <= 0)
                ::_exit(4);
            out.close();
            ::_exit(0);
        });
        QCOMPARE(counted, QStringLiteral("exit 0"));
        QFile in(notes);
        QVERIFY(in.open(QIODevice::ReadOnly));
        m_cycleSteps = in.readAll().toInt();
        // 17 records, and two hand-overs of a note, a block and a note each.
        QCOMPARE(m_cycleSteps, 17 + 6);
    }

    void killAtEveryWriteOfACycle_data()
    {
        QTest::addColumn<int>("killAt");
        QTest::addColumn<Kill>("kill");
        QTest::addColumn<int>("refuseAt");
        // Rows for every write of the cycle; then again with the first hand-over's first or
        // last note refused, so that the file is cut and used again.
        for (int refuseAt : {0, 9, 11}) {
            // A refusal adds the cut and the log's note of it.
            for (int step = 1; step <= m_cycleSteps + (refuseAt == 0 ? 1 : 3); ++step) {
                const QByteArray refusal =
                    refuseAt == 0 ? QByteArray() : ", write " + QByteArray::number(refuseAt) + " refused";
                QTest::addRow("killed before write %d%s", step, refusal.constData())
                    << step << Kill::Before << refuseAt;
                QTest::addRow("killed in write %d%s", step, refusal.constData()) << step << Kill::Torn << refuseAt;
            }
        }
    }

    void killAtEveryWriteOfACycle()
    {
        QFETCH(int, killAt);
        QFETCH(Kill, kill);
        QFETCH(int, refuseAt);
        const xlog::AppenderConfig config = freshConfig();
        QString ended;
        const Notes notes = runKilled([&] { cycle(config); }, killAt, kill, refuseAt, &ended);
        QCOMPARE(ended, QStringLiteral("signal 9"));
        restartTwice(config);
        // Without a refusal the file holds every record of the cycle.
        checkLog(config.logDir, notes, refuseAt == 0);
    }

    // The start after a session of the buffer file's old layout, killed at any write of its
    // one-time recovery (the note in the old file, the block, the cut of the old file) or of
    // what follows it in the file laid out anew, or with the note, the block or the cut
    // refused: the next start leaves every old record in the log once, as it was.
    void killWhileWritingAnOldBufferFile_data()
    {
        QTest::addColumn<int>("killAt");
        QTest::addColumn<Kill>("kill");
        QTest::addColumn<int>("refuseAt");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("lineSize");
        // The recovery's note, block and cut, then the later record, its note, block and note.
        for (int step = 1; step <= 8; ++step) {
            QTest::addRow("killed before write %d", step) << step << Kill::Before << 0 << 5 << 1000;
            QTest::addRow("killed in write %d", step) << step << Kill::Torn << 0 << 5 << 1000;
        }
        QTest::newRow("note refused") << 0 << Kill::Before << 1 << 5 << 1000;
        QTest::newRow("cut refused") << 0 << Kill::Before << 3 << 5 << 1000;
        // Once the old records are written, a refused note holds the later block back.
        QTest::newRow("later note refused, killed before the count after its block")
            << 7 << Kill::Before << 5 << 5 << 1000;
        // The note written again goes past records that fill the ring (write 3 is the later
        // record, in room added after them).
        QTest::newRow("block refused, killed before its note is written again") << 4 << Kill::Before << 2 << 256 << 1024;
        QTest::newRow("block refused, killed before it goes again") << 5 << Kill::Before << 2 << 256 << 1024;
    }

    void killWhileWritingAnOldBufferFile()
    {
        QFETCH(int, killAt);
        QFETCH(Kill, kill);
        QFETCH(int, refuseAt);
        QFETCH(int, records);
        QFETCH(int, lineSize);
        const xlog::AppenderConfig config = freshConfig();
        Notes old;
        QByteArray bytes;
        for (int n = 0; n < records; ++n) {
            const QByteArray id = "r" + QByteArray::number(n);
            bytes += recordLine(message(id, 0), lineSize);
            old.accepted << id;
            old.filed.insert(id);
        }
        QCOMPARE(bytes.size(), records * lineSize);
        QVERIFY(writeOldBufferFile(config.cacheDir + QStringLiteral("/vorx.buffer"), bytes));
        QString ended;
        runKilled(
            [&] {
                auto *appender = new xlog::Appender; // never closed
                if (!appender->open(config))
                    ::_exit(3);
                appender->flushSync();
                appender->write(record("later"));
                appender->flushSync();
            },
            killAt, kill, refuseAt, &ended);
        QCOMPARE(ended, QStringLiteral("signal 9"));
        restartTwice(config);
        checkLog(config.logDir, old, true);
        if (QTest::currentTestFailed())
            return;
        const QByteArray text = decodeFolder(config.logDir).text;
        QCOMPARE(seenIn(text).order, old.accepted);
        QVERIFY(text.startsWith(bytes));
        QVERIFY(text.count("[later]") <= 1);
    }

    // A caller held up between getting its record's place and writing it, while the writer
    // hands over what came after it and the ring comes round to that place: its late write
    // clobbers no record that went into the buffer file after it. Its record goes first among
    // others, or alone.
    void aCallerHeldUpInItsWriteClobbersNoLaterRecord_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::newRow("held record first of its batch") << false;
        QTest::newRow("held record alone in its batch") << true;
    }

    void aCallerHeldUpInItsWriteClobbersNoLaterRecord()
    {
        QFETCH(bool, alone);
        const xlog::AppenderConfig config = freshConfig();
        QString ended;
        const Notes notes = runKilled(
            [&] {
                g_stallOn = "][r0 ";
                auto *appender = new xlog::Appender; // never closed
                if (!appender->open(config))
                    ::_exit(3);
                QThread *held = startHeldCaller(appender, "r0");
                if (alone)
                    flushAndAwaitHandOver(appender, 2000);
                bool handsOver = true; // a writer that waits for the held-up caller hands nothing over
                for (int n = 1; n < 30; ++n) {
                    const QByteArray id = "r" + QByteArray::number(n);
                    appender->write(record(message(id, 10 * 1024)));
                    accepted(id);
                    if (n >= 24 || !handsOver)
                        continue; // the last ones stay in the ring, the first of them at its start
                    handsOver = flushAndAwaitHandOver(appender, 2000);
                }
                g_released = true;
                if (!held->wait(60000))
                    ::_exit(6);
            },
            0, Kill::Before, 0, &ended);
        QCOMPARE(ended, QStringLiteral("signal 9"));
        QCOMPARE(notes.accepted.size(), 30);
        restartTwice(config);
        checkLog(config.logDir, notes, false);
    }

    // A caller held up in its write of the only record of a batch, handed over without it, and
    // then a record as large as the ring: that one goes where the held write cannot reach.
    void aCallerHeldUpAloneInItsBatchClobbersNoLaterRecord()
    {
        const xlog::AppenderConfig config = freshConfig();
        QString ended;
        const Notes notes = runKilled(
            [&] {
                g_stallOn = "][r0 ";
                auto *appender = new xlog::Appender; // never closed
                if (!appender->open(config))
                    ::_exit(3);
                QThread *held = startHeldCaller(appender, "r0");
                if (!flushAndAwaitHandOver(appender, 60 * 1000))
                    ::_exit(4); // not handed over
                appender->write(record(message("r1", int(xlog::LogBufferFile::kRingBytes) - 200)));
                accepted("r1");
                g_released = true;
                if (!held->wait(60000))
                    ::_exit(5);
            },
            0, Kill::Before, 0, &ended);
        QCOMPARE(ended, QStringLiteral("signal 9"));
        QCOMPARE(notes.accepted.size(), 2);
        restartTwice(config);
        checkLog(config.logDir, notes, true);
    }

    // A start that takes over what a killed session left is killed itself before those records
    // reach the log file: the records it logged meanwhile went after them in the buffer file,
    // over none of them, so the next start has both.
    void aSecondKillBeforeTheLeftRecordsAreWrittenLosesNothing()
    {
        const xlog::AppenderConfig config = freshConfig();
        Notes notes;
        for (int session = 0; session < 2; ++session) {
            QString ended;
            const Notes more = runKilled(
                [&] {
                    auto *appender = new xlog::Appender; // never closed
                    if (!appender->open(config))
                        ::_exit(3);
                    for (int n = 0; n < 10; ++n) {
                        const QByteArray id = "r" + QByteArray::number(session * 10 + n);
                        appender->write(record(message(id, 1000)));
                        accepted(id);
                    }
                },
                0, Kill::Before, 0, &ended);
            QCOMPARE(ended, QStringLiteral("signal 9"));
            notes.accepted += more.accepted;
            notes.filed += more.filed;
        }
        QVERIFY(decodeFolder(config.logDir).text.isEmpty());
        restartTwice(config);
        checkLog(config.logDir, notes, true);
    }

    // A caller held up in its write into the buffer file, or one whose write never ends (a
    // thread cancelled or stopped in it), while another thread logs: the other's records reach
    // the log file, the close returns while the caller is still held, and the held caller's
    // write, when it comes, lands in no file opened after the close under the descriptor it
    // had. Its record reaches the log once.
    void aCallerHeldUpInItsWriteHoldsUpNoOtherRecord_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::newRow("held until after the close") << false;
        QTest::newRow("never ending") << true;
    }

    void aCallerHeldUpInItsWriteHoldsUpNoOtherRecord()
    {
        QFETCH(bool, endless);
        xlog::AppenderConfig config = freshConfig();
        config.maxDelayMs = 20;
        const QString probe = TestEnvironment::freshFolder(QStringLiteral("probe")) + QStringLiteral("/opened later");
        QString ended;
        const Notes notes = runKilled(
            [&] {
                g_stallOn = "][r0 ";
                auto *appender = new xlog::Appender; // closed, then never destroyed
                if (!appender->open(config))
                    ::_exit(3);
                QThread *held = startHeldCaller(appender, "r0");
                QThread *other = QThread::create([appender] {
                    for (int n = 0; n < 400; ++n) {
                        const QByteArray id = "t1 n" + QByteArray::number(n);
                        appender->write(record(message(id, 100)));
                        accepted(id);
                    }
                });
                other->start();
                if (!other->wait(60000))
                    ::_exit(5);
                QDeadlineTimer bound(60 * 1000);
                while (!decodeFolder(config.logDir).text.contains("][t1 n399 ")) {
                    if (bound.hasExpired())
                        ::_exit(6); // the other thread's records wait for the held one
                    QThread::msleep(20);
                }
                QThread *closing = QThread::create([appender] { appender->close(); });
                closing->start();
                if (!closing->wait(60000) || g_released)
                    ::_exit(7); // the close waits for the held caller
                if (!endless) {
                    // A file opened after the close under the descriptor, were it free.
                    const int fd = ::open(QFile::encodeName(probe).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                    if (fd < 0)
                        ::_exit(8);
                    if (::fcntl(g_stallFd, F_GETFD) < 0 && ::dup2(fd, g_stallFd) < 0)
                        ::_exit(8);
                    g_released = true;
                    if (!held->wait(60000))
                        ::_exit(9);
                    if (QFileInfo(probe).size() != 0)
                        ::_exit(10); // the late write went into it
                }
            },
            0, Kill::Before, 0, &ended);
        QCOMPARE(ended, QStringLiteral("signal 9"));
        QCOMPARE(notes.accepted.size(), endless ? 400 : 401);
        restartTwice(config);
        checkLog(config.logDir, notes, false);
        QCOMPARE(seenIn(decodeFolder(config.logDir).text).count.value("r0"), 1);
    }

    // A caller whose write ends within the bound, while the close waits for it and the log file
    // refuses every block: its record stays in the buffer file for the next start. A close that
    // did not wait would have it written to nothing.
    void theCloseWaitsForACallersWriteThatEnds()
    {
        xlog::AppenderConfig config = freshConfig();
        config.writeWaitMs = 120 * 1000; // far beyond the test's waits
        QString ended;
        const Notes notes = runKilled(
            [&] {
                g_stallOn = "][r1 ";
                g_refuseBlocks = true;
                auto *appender = new xlog::Appender; // closed, then never destroyed
                if (!appender->open(config))
                    ::_exit(3);
                appender->write(record(message("r0", 100)));
                accepted("r0");
                QThread *held = startHeldCaller(appender, "r1");
                QThread *closing = QThread::create([appender] { appender->close(); });
                closing->start();
                // Time for a close that does not wait to end; this one cannot.
                if (closing->wait(1000))
                    ::_exit(4);
                g_released = true;
                if (!closing->wait(60000) || !held->wait(60000))
                    ::_exit(5);
            },
            0, Kill::Before, 0, &ended);
        QCOMPARE(ended, QStringLiteral("signal 9"));
        QCOMPARE(notes.accepted.size(), 2);
        restartTwice(config);
        checkLog(config.logDir, notes, true);
    }

    // A start that finds the buffer file of the old layout keeps the records it logs from the
    // first one in the buffer file: a kill before any hand-over loses none of them, and the old
    // records reach the log once, before them. Old records that fill the ring leave room after
    // the state slots.
    void aKillSoonAfterAnOldLayoutStartLosesNothing_data()
    {
        QTest::addColumn<int>("oldRecords");
        QTest::addColumn<int>("lineSize");
        QTest::newRow("a few old records") << 5 << 1000;
        QTest::newRow("old records that fill the ring") << 256 << 1024;
    }

    void aKillSoonAfterAnOldLayoutStartLosesNothing()
    {
        QFETCH(int, oldRecords);
        QFETCH(int, lineSize);
        const xlog::AppenderConfig config = freshConfig();
        QByteArray old;
        for (int n = 0; n < oldRecords; ++n)
            old += recordLine(message("old" + QByteArray::number(n), 0), lineSize);
        QVERIFY(writeOldBufferFile(config.cacheDir + QStringLiteral("/vorx.buffer"), old));
        QString ended;
        const Notes notes = runKilled(
            [&] {
                auto *appender = new xlog::Appender; // never closed
                if (!appender->open(config))
                    ::_exit(3);
                for (int n = 0; n < 40; ++n) {
                    const QByteArray id = "r" + QByteArray::number(n);
                    appender->write(record(message(id, 100)));
                    accepted(id);
                }
            },
            0, Kill::Before, 0, &ended);
        QCOMPARE(ended, QStringLiteral("signal 9"));
        QCOMPARE(notes.accepted.size(), 40);
        restartTwice(config);
        checkLog(config.logDir, notes, true);
        const QByteArray text = decodeFolder(config.logDir).text;
        QVERIFY(text.startsWith(old));
        QCOMPARE(text.count(old), 1);
    }

    // While the log file refuses every block, records wait; the buffer file grows to hold them,
    // so a kill loses none of those that were accepted, also beyond the ring's first 256 KiB.
    void aKillWhileTheLogFileRefusesBlocksLosesNothing_data()
    {
        QTest::addColumn<int>("records");
        for (int records : {200, 1200, 3000})
            QTest::addRow("%d records of 1 KiB", records) << records;
    }

    void aKillWhileTheLogFileRefusesBlocksLosesNothing()
    {
        QFETCH(int, records);
        xlog::AppenderConfig config = freshConfig();
        config.maxDelayMs = 10;
        QString ended;
        const Notes notes = runKilled(
            [&] {
                g_refuseBlocks = true;
                auto *appender = new xlog::Appender; // never closed
                if (!appender->open(config))
                    ::_exit(3);
                for (int n = 0; n < records; ++n) {
                    const QByteArray id = "r" + QByteArray::number(n);
                    appender->write(record(message(id, 1000)));
                    accepted(id);
                }
                appender->flushSync();
                if (g_blocks == 0)
                    ::_exit(4); // no block was refused
            },
            0, Kill::Before, 0, &ended);
        QCOMPARE(ended, QStringLiteral("signal 9"));
        QCOMPARE(notes.accepted.size(), records);
        QVERIFY(decodeFolder(config.logDir).text.isEmpty());
        restartTwice(config);
        checkLog(config.logDir, notes, true);
    }

    // Two threads log while the writer hands their records over, and the process is killed at
    // one write or another of the log's files.
    void killWhileThreadsLog_data()
    {
        QTest::addColumn<int>("killAt");
        for (int killAt : {3, 40, 97, 151, 230, 333, 512, 777, 1024, 1500, 2222, 3001})
            QTest::addRow("killed at write %d", killAt) << killAt;
    }

    void killWhileThreadsLog()
    {
        QFETCH(int, killAt);
        xlog::AppenderConfig config = freshConfig();
        config.maxDelayMs = 1;
        constexpr int kThreads = 2;
        constexpr int kRecords = 2000;
        QString ended;
        const Notes notes = runKilled(
            [&] {
                auto *appender = new xlog::Appender; // never closed
                if (!appender->open(config))
                    ::_exit(3);
                QVector<QThread *> threads;
                for (int t = 0; t < kThreads; ++t) {
                    threads << QThread::create([appender, t] {
                        for (int n = 0; n < kRecords; ++n) {
                            const QByteArray id = "t" + QByteArray::number(t) + " n" + QByteArray::number(n);
                            appender->write(record(message(id, 100 + (n % 7) * 300)));
                            accepted(id);
                        }
                    });
                    threads.last()->start();
                }
                for (QThread *thread : threads)
                    thread->wait();
            },
            killAt, Kill::Before, 0, &ended);
        QCOMPARE(ended, QStringLiteral("signal 9"));
        QVERIFY(!notes.filed.isEmpty() || killAt < 10);
        restartTwice(config);
        // A burst beyond the ring's room is in memory only.
        checkLog(config.logDir, notes, false);
    }
};

NERBO_TEST_MAIN(TestLogKill)
#include "tst_logkill.moc"
