#include "platform/log/LogAppender.h"
#include "platform/log/LogBufferFile.h"
#include "platform/log/LogCipher.h"
#include "platform/log/LogTestKey.h"
#include "platform/log/LogTestKit.h"
#include "platform/log/decoder/LogDecoder.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace logtest;

class TestLogAppender : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("ascii") << QByteArray("recording started");
        QTest::newRow("chinese") << QStringLiteral("中文日志：录音开始").toUtf8();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("larger than a batch") << QByteArray(300 * 1024, 'x');
    }

    void roundTrip()
    {
        QFETCH(QByteArray, message);
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        {
            xlog::Appender appender;
            QVERIFY(appender.open(testConfig(dir)));
            appender.write(record(message));
            appender.close();
        }
        const QStringList files = logFiles(dir);
        QCOMPARE(files.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^vorx_\\d{8}\\.xlog$")).match(files.first()).hasMatch());

        const xlog::LogDecoder::Result result = decodeFolder(dir);
        QCOMPARE(result.damaged, 0);
        QCOMPARE(result.blocks, 1);
        const QByteArray head = QByteArray(R"(^\[I\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[)")
                                + QByteArray::number(qint64(::getpid())) + R"(, \d+\]\[tag\]\[file\.cpp, func, 7\]\[)";
        QVERIFY2(QRegularExpression(QString::fromLatin1(head)).match(QString::fromUtf8(result.text)).hasMatch(),
                 result.text.left(200).constData());
        QVERIFY(result.text.endsWith("][" + message + "]\n"));

        // Another key reads nothing: the file is encrypted, not just compressed.
        const xlog::LogDecoder::Result other = decodeFolder(dir, logtestkey::otherPrivateHex());
        QCOMPARE(other.blocks, 0);
        QCOMPARE(other.damaged, 1);
        QVERIFY(other.text.isEmpty());
    }

    void levelsBelowInfoAreDropped()
    {
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(dir)));
        QVERIFY(!appender.admits(xlog::Level::Debug));
        appender.write(record("verbose", xlog::Level::Verbose));
        appender.write(record("debug", xlog::Level::Debug));
        appender.write(record("info", xlog::Level::Info));
        appender.write(record("error", xlog::Level::Error));
        appender.close();
        const QByteArray text = decodeFolder(dir).text;
        QVERIFY(!text.contains("[verbose]"));
        QVERIFY(!text.contains("[debug]"));
        QVERIFY(text.contains("[I]") && text.contains("[info]"));
        QVERIFY(text.contains("[E]") && text.contains("[error]"));
    }

    void manyThreadsLoseNothing()
    {
        constexpr int kThreads = 8;
        constexpr int kRecords = 1500;
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(dir)));
        QVector<QThread *> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads << QThread::create([&appender, t] {
                for (int n = 0; n < kRecords; ++n)
                    appender.write(record("t" + QByteArray::number(t) + " n" + QByteArray::number(n)));
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        appender.close();

        const xlog::LogDecoder::Result result = decodeFolder(dir);
        QCOMPARE(result.damaged, 0);
        QVERIFY(result.blocks > 1);
        QVector<int> next(kThreads, 0);
        const QRegularExpression re(QStringLiteral("\\[t(\\d+) n(\\d+)\\]$"));
        const QList<QByteArray> lines = result.text.split('\n');
        QCOMPARE(lines.size(), kThreads * kRecords + 1);
        for (int i = 0; i < lines.size() - 1; ++i) {
            const QRegularExpressionMatch m = re.match(QString::fromUtf8(lines.at(i)));
            QVERIFY2(m.hasMatch(), lines.at(i).constData());
            const int t = m.captured(1).toInt();
            QCOMPARE(m.captured(2).toInt(), next[t]); // each thread's records once, in its order
            ++next[t];
        }
        for (int t = 0; t < kThreads; ++t)
            QCOMPARE(next[t], kRecords);
    }

    void flushWritesBufferedRecords()
    {
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(dir, 3600 * 1000)));
        appender.write(record("held"));
        QTest::qWait(150);
        QVERIFY(!decodeFolder(dir).text.contains("[held]"));
        appender.flush();
        QTRY_VERIFY_WITH_TIMEOUT(decodeFolder(dir).text.contains("[held]"), 5000);

        appender.write(record("waited"));
        appender.flushSync();
        QVERIFY(decodeFolder(dir).text.contains("[waited]"));
    }

    // A block the log file refused is tried again when a flush asks for it, also when every
    // record was tried before the call: flushSync returns once that try has ended, so what reads
    // the log folder after it (the feedback's zip) finds no block half written.
    void flushSyncWaitsForTheTryItAsksFor()
    {
        static std::atomic<int> blockTries{0};
        blockTries = 0;
        struct HookReset
        {
            ~HookReset() { xlog::setLogWriteHook(nullptr); }
        } reset;
        xlog::setLogWriteHook([](xlog::LogWrite what, int, const char *, size_t, qint64) {
            return what == xlog::LogWrite::Block && ++blockTries ? ENOSPC : 0;
        });
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(dir, 3600 * 1000)));
        appender.write(record("refused"));
        appender.flushSync();
        for (int flush = 0; flush < 3; ++flush) {
            const int before = blockTries;
            appender.flushSync();
            QVERIFY2(blockTries > before, qPrintable(QString::number(flush)));
        }
        xlog::setLogWriteHook(nullptr);
        appender.close();
        QCOMPARE(decodeFolder(dir).text.count("[refused]"), 1);
    }

    void recordsReachTheFileWithinTheDelay_data()
    {
        QTest::addColumn<bool>("afterAnother");
        QTest::newRow("the first record") << false;
        QTest::newRow("a lone record once the writer has nothing left") << true;
    }

    void recordsReachTheFileWithinTheDelay()
    {
        QFETCH(bool, afterAnother);
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(dir, 50)));
        if (afterAnother) {
            appender.write(record("before"));
            QTRY_VERIFY_WITH_TIMEOUT(decodeFolder(dir).text.contains("[before]"), 5000);
        }
        appender.write(record("soon"));
        QTRY_VERIFY_WITH_TIMEOUT(decodeFolder(dir).text.contains("[soon]"), 5000);
    }

    void closeThenWriteWritesNothing()
    {
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(dir, 3600 * 1000)));
        appender.write(record("before"));
        appender.close(); // writes what it holds
        QVERIFY(!appender.isOpen());
        QVERIFY(decodeFolder(dir).text.contains("[before]"));

        appender.write(record("after"));
        appender.flush();
        appender.flushSync(); // returns at once when closed
        appender.close();

        // A second session appends to the same file; nothing written while closed reappears.
        QVERIFY(appender.open(testConfig(dir)));
        appender.write(record("again"));
        appender.close();
        const xlog::LogDecoder::Result result = decodeFolder(dir);
        QCOMPARE(logFiles(dir).size(), 1);
        QCOMPARE(result.blocks, 2);
        QVERIFY(result.text.contains("[before]"));
        QVERIFY(result.text.contains("[again]"));
        QVERIFY(!result.text.contains("[after]"));
    }

    // Records the log file refuses wait and reach it once it can be written again, in the
    // same session; standard error gets one line when the refusal starts and one when it
    // ends, not one per record, and never a record's text. What is still refused at the
    // close is lost, and said so.
    void refusedRecordsWaitAndAreReported_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("a folder where the file goes") << "folder";
        QTest::newRow("log folder gone, a file in its place") << "file";
    }

    void refusedRecordsWaitAndAreReported()
    {
        QFETCH(QString, blocker);
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(dir, 3600 * 1000)));
        const QString path = appender.currentFilePath();
        const auto block = [&] {
            if (blocker == QLatin1String("folder"))
                return (!QFile::exists(path) || QFile::remove(path)) && QDir().mkdir(path);
            QFile file(dir);
            return QDir(dir).removeRecursively() && file.open(QIODevice::WriteOnly);
        };
        const auto unblock = [&] {
            return blocker == QLatin1String("folder") ? QDir().rmdir(path) : QFile::remove(dir) && QDir().mkdir(dir);
        };
        QVERIFY(block());

        StderrCapture capture;
        for (int n = 0; n < 3; ++n) {
            appender.write(record("waits " + QByteArray::number(n)));
            appender.flushSync();
        }
        QVERIFY(unblock());
        appender.write(record("after"));
        appender.flushSync();
        const QByteArray text = decodeFolder(dir).text;
        for (const QByteArray message : {"waits 0", "waits 1", "waits 2", "after"})
            QVERIFY2(text.count("[" + message + "]") == 1, message.constData());
        QVERIFY(text.indexOf("[waits 2]") < text.indexOf("[after]"));

        QVERIFY(block());
        appender.write(record("lost at the close"));
        appender.close();
        const QList<QByteArray> lines = capture.lines();
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.at(0).contains("cannot write " + path.toUtf8()), lines.at(0).constData());
        QVERIFY2(QRegularExpression(QStringLiteral("took the waiting log records after \\d+ failed writes"))
                     .match(QString::fromUtf8(lines.at(1)))
                     .hasMatch(),
                 lines.at(1).constData());
        QVERIFY2(lines.at(2).contains("cannot write " + path.toUtf8()), lines.at(2).constData());
        QVERIFY2(lines.at(3).contains("not written") && !lines.at(3).contains("kept"), lines.at(3).constData());
        for (const QByteArray &line : lines)
            QVERIFY2(!line.contains("waits") && !line.contains("lost at"), line.constData());

        // A new session writes and reports nothing more.
        QVERIFY(unblock());
        StderrCapture quiet;
        QVERIFY(appender.open(testConfig(dir, 3600 * 1000)));
        appender.write(record("kept"));
        appender.close();
        QVERIFY(quiet.lines().isEmpty());
        const QByteArray later = decodeFolder(dir).text;
        QVERIFY(later.contains("[kept]"));
        QVERIFY(!later.contains("[lost at the close]"));
    }

    // With a cache folder, records of a session that ends without closing (a crash) reach
    // the log when the next session opens, once: they are in the buffer file as soon as they
    // are appended.
    void unclosedSessionKeepsItsRecords_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("ends without closing") << false;
        QTest::newRow("killed") << true;
    }

    void unclosedSessionKeepsItsRecords()
    {
        QFETCH(bool, killed);
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::AppenderConfig config = testConfig(dir, 3600 * 1000);
        config.cacheDir = TestEnvironment::freshFolder(QStringLiteral("cache"));
        const QString ended = runInChild([&] {
            auto *appender = new xlog::Appender; // never closed
            if (!appender->open(config))
                ::_exit(3);
            appender->write(record("before the end"));
            appender->write(record("last words"));
            if (killed)
                ::kill(::getpid(), SIGKILL);
        });
        QCOMPARE(ended, killed ? QStringLiteral("signal 9") : QStringLiteral("exit 0"));
        QVERIFY(decodeFolder(dir).text.isEmpty());

        for (int session = 0; session < 2; ++session) {
            xlog::Appender appender;
            QVERIFY(appender.open(config));
            appender.write(record("session " + QByteArray::number(session)));
            appender.close();
        }
        const QByteArray text = decodeFolder(dir).text;
        QCOMPARE(text.count("[before the end]"), 1);
        QCOMPARE(text.count("[last words]"), 1);
        QVERIFY(text.indexOf("[last words]") < text.indexOf("[session 0]"));
        QVERIFY(text.indexOf("[session 0]") < text.indexOf("[session 1]"));

        // A second copy of the program opened meanwhile leaves the running one's buffer alone.
        xlog::Appender running;
        QVERIFY(running.open(config));
        running.write(record("held by the first copy"));
        {
            xlog::Appender second;
            QVERIFY(second.open(config));
            second.write(record("second copy"));
        }
        running.close();
        const QByteArray both = decodeFolder(dir).text;
        QCOMPARE(both.count("[held by the first copy]"), 1);
        QCOMPARE(both.count("[second copy]"), 1);
        QVERIFY(text.indexOf("[before the end]") < text.indexOf("[last words]"));
    }

    // What the buffer file holds after the writer has written a part of its records: the
    // records not written, in order, for the next start, also those appended after the part
    // was dropped. The file is left as a crash leaves it.
    void bufferFileKeepsTheRecordsNotWritten_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<QByteArrayList>("later");
        QTest::newRow("none written") << 0 << QByteArrayList();
        QTest::newRow("two written") << 2 << QByteArrayList();
        QTest::newRow("all written") << 5 << QByteArrayList();
        QTest::newRow("two written, two more appended") << 2 << QByteArrayList{"six\n", "seven\n"};
        QTest::newRow("all written, one more appended") << 5 << QByteArrayList{"six\n"};
    }

    void bufferFileKeepsTheRecordsNotWritten()
    {
        QFETCH(int, written);
        QFETCH(QByteArrayList, later);
        const QString path = TestEnvironment::freshFolder(QStringLiteral("cache")) + QStringLiteral("/vorx.buffer");
        const QByteArrayList first{"one\n", "two\n", "three\n", "four\n", "five\n"};
        QVector<quint64> seqs;
        {
            xlog::LogBufferFile file;
            QVERIFY(file.open(path).records.isEmpty());
            QVERIFY2(file.takesRecords(), file.error().constData());
            for (const QByteArray &line : first)
                seqs << file.append(line.constData(), line.size());
            if (written > 0) {
                file.endHandOver(seqs.at(written - 1));
                file.dropWritten(seqs.at(written - 1));
            }
            for (const QByteArray &line : later)
                seqs << file.append(line.constData(), line.size());
            QVERIFY(file.holdsAll());
            QVERIFY(file.takeWriteError().isEmpty());
        }
        xlog::LogBufferFile next;
        const xlog::LogBufferFile::Left left = next.open(path);
        const QByteArrayList kept = first.mid(written) + later;
        QCOMPARE(left.records, kept.join());
        QCOMPARE(int(left.ends.size()), kept.size());
        qint64 end = 0;
        for (int n = 0; n < kept.size(); ++n) {
            end += kept.at(n).size();
            QCOMPARE(left.ends.at(size_t(n)).end, end);
            QCOMPARE(left.ends.at(size_t(n)).seq, seqs.at(written + n));
        }
        // The next records follow them.
        QVERIFY(next.append("eight\n", 6) > seqs.last());
    }

    // Frames that fill the ring's room to its last byte go into the file: one as large as the
    // ring, one that fills what is left after another, and, after a hand-over, one that fills
    // the room from the ring's start up to the first record left. A frame after the ring is full
    // again goes into room added after it, over no record.
    void bufferFileTakesFramesThatFillItsRoomExactly_data()
    {
        constexpr int kRing = int(xlog::LogBufferFile::kRingBytes);
        constexpr int kHeader = xlog::LogBufferFile::kFrameHeader;
        const QVector<int> wrapped{100000, 100000, kRing - 200000 - 3 * kHeader, 100000};
        QTest::addColumn<QVector<int>>("sizes"); // of the records, in order
        QTest::addColumn<int>("written");        // the first ones, handed over before the fourth
        QTest::addColumn<bool>("roomAdded");
        QTest::newRow("one filling the ring") << QVector<int>{kRing - kHeader} << 0 << false;
        QTest::newRow("one filling the rest after another")
            << QVector<int>{1000, kRing - 1000 - 2 * kHeader} << 0 << false;
        QTest::newRow("one filling the room before the first left") << wrapped << 1 << false;
        QTest::newRow("one more after that") << (QVector<int>(wrapped) << 1000) << 1 << true;
    }

    void bufferFileTakesFramesThatFillItsRoomExactly()
    {
        QFETCH(QVector<int>, sizes);
        QFETCH(int, written);
        QFETCH(bool, roomAdded);
        const QString path = TestEnvironment::freshFolder(QStringLiteral("cache")) + QStringLiteral("/vorx.buffer");
        QByteArrayList lines;
        for (int n = 0; n < sizes.size(); ++n)
            lines << QByteArray(sizes.at(n) - 1, char('a' + n)) + '\n';
        QVector<quint64> seqs;
        {
            xlog::LogBufferFile file;
            QVERIFY(file.open(path).records.isEmpty());
            for (int n = 0; n < lines.size(); ++n) {
                if (n == 3 && written > 0) {
                    file.endHandOver(seqs.at(written - 1));
                    file.dropWritten(seqs.at(written - 1));
                }
                seqs << file.append(lines.at(n).constData(), lines.at(n).size());
            }
            QVERIFY(file.holdsAll());
            QCOMPARE(file.ringBytes() > xlog::LogBufferFile::kRingBytes, roomAdded);
        }
        xlog::LogBufferFile next;
        QCOMPARE(next.open(path).records, lines.mid(written).join());
    }

    // Once the records of a buffer file of the old layout are in the log file, their room in
    // the ring is taken again: records as large as the ring go into it without room added.
    void oldLayoutRoomIsTakenAgainOnceItsRecordsAreWritten()
    {
        const QString path = TestEnvironment::freshFolder(QStringLiteral("cache")) + QStringLiteral("/vorx.buffer");
        QByteArrayList old;
        for (int n = 0; n < 200; ++n)
            old << recordLine("old " + QByteArray::number(n) + ' ', 1000);
        QVERIFY(writeOldBufferFile(path, old.join()));
        QByteArrayList lines;
        for (int n = 0; n < 230; ++n)
            lines << "new " + QByteArray::number(n) + ' ' + QByteArray(1000, 'n') + '\n';
        {
            xlog::LogBufferFile file;
            const xlog::LogBufferFile::Left left = file.open(path);
            QCOMPARE(left.records, old.join());
            file.endHandOver(left.ends.back().seq);
            file.dropWritten(left.ends.back().seq);
            for (const QByteArray &line : lines)
                file.append(line.constData(), line.size());
            QVERIFY(file.holdsAll());
            QCOMPARE(file.ringBytes(), xlog::LogBufferFile::kRingBytes);
        }
        xlog::LogBufferFile next;
        QCOMPARE(next.open(path).records, lines.join());
    }

    // The buffer file refusing records, then taking them again, then refusing again: the log
    // notes each run of refusals once, and every record reaches it.
    void eachRunOfRefusalsIsNotedOnce()
    {
        static std::atomic<bool> refuse{false};
        struct HookReset
        {
            ~HookReset() { xlog::setLogWriteHook(nullptr); }
        } reset;
        xlog::setLogWriteHook([](xlog::LogWrite what, int, const char *, size_t, qint64) {
            return what == xlog::LogWrite::Record && refuse ? ENOSPC : 0;
        });
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::AppenderConfig config = testConfig(dir, 3600 * 1000);
        config.cacheDir = TestEnvironment::freshFolder(QStringLiteral("cache"));
        xlog::Appender appender;
        QVERIFY(appender.open(config));
        StderrCapture capture;
        for (int run = 0; run < 2; ++run) {
            refuse = true;
            for (int n = 0; n < 3; ++n)
                appender.write(record("refused " + QByteArray::number(run) + ' ' + QByteArray::number(n)));
            appender.flushSync();
            refuse = false;
            appender.write(record("taken " + QByteArray::number(run)));
            appender.flushSync();
        }
        appender.close();
        capture.lines();
        const QByteArray text = decodeFolder(dir).text;
        QCOMPARE(text.count("log buffer file refused log records"), 2);
        for (int run = 0; run < 2; ++run) {
            for (int n = 0; n < 3; ++n)
                QCOMPARE(text.count("[refused " + QByteArray::number(run) + ' ' + QByteArray::number(n) + "]"), 1);
            QCOMPARE(text.count("[taken " + QByteArray::number(run) + "]"), 1);
        }
    }

    // Records that outgrow the ring while none is handed over go into room added after it, so
    // the next start has all of them; once the log file has them, the room goes again.
    void bufferFileGrowsForWaitingRecordsAndGivesTheRoomBack()
    {
        const QString path = TestEnvironment::freshFolder(QStringLiteral("cache")) + QStringLiteral("/vorx.buffer");
        QByteArrayList lines;
        for (int n = 0; n < 3000; ++n)
            lines << "waiting " + QByteArray::number(n) + ' ' + QByteArray(1000, 'w') + '\n';
        {
            xlog::LogBufferFile file;
            QVERIFY(file.open(path).records.isEmpty());
            for (const QByteArray &line : lines)
                file.append(line.constData(), line.size());
            QVERIFY(file.holdsAll());
            QVERIFY(file.ringBytes() > 3000 * 1000);
            QVERIFY(file.ringBytes() <= xlog::LogBufferFile::kMostRingBytes);
        }
        xlog::LogBufferFile next;
        const xlog::LogBufferFile::Left left = next.open(path);
        QCOMPARE(left.records, lines.join());
        QCOMPARE(int(left.ends.size()), lines.size());
        QVERIFY(QFileInfo(path).size() > 3000 * 1000);
        next.endHandOver(left.ends.back().seq);
        next.dropWritten(left.ends.back().seq);
        next.giveRoomBack();
        QCOMPARE(next.ringBytes(), xlog::LogBufferFile::kRingBytes);
        QVERIFY(QFileInfo(path).size() < 512 * 1024);
        // The ring as it was takes records again.
        next.append("after\n", 6);
        QVERIFY(next.holdsAll());
    }

    // A buffer file of the layout before the frames, left by a session that ended without
    // closing: the next start writes its records to the log as they were, once, and lays the
    // file out anew, so it keeps that start's records for the one after it. A header that
    // counts none, or more than the file holds, leaves nothing to write.
    void oldBufferFileIsWrittenOnce_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("lineSize");
        QTest::addColumn<qint64>("count"); // the header's; -1: the records' bytes
        QTest::addColumn<bool>("written");
        QTest::newRow("three records") << 3 << 100 << qint64(-1) << true;
        QTest::newRow("records up to the ring's end") << 256 << 1024 << qint64(-1) << true;
        QTest::newRow("header counts none") << 3 << 100 << qint64(0) << false;
        QTest::newRow("header counts more than the file") << 3 << 100 << qint64(300 * 1024) << false;
    }

    void oldBufferFileIsWrittenOnce()
    {
        QFETCH(int, records);
        QFETCH(int, lineSize);
        QFETCH(qint64, count);
        QFETCH(bool, written);
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::AppenderConfig config = testConfig(dir, 3600 * 1000);
        config.cacheDir = TestEnvironment::freshFolder(QStringLiteral("cache"));
        QByteArrayList old;
        for (int n = 0; n < records; ++n)
            old << recordLine("old " + QByteArray::number(n) + ' ', lineSize);
        QVERIFY(writeOldBufferFile(config.cacheDir + QStringLiteral("/vorx.buffer"), old.join(), count));

        // The first start writes them and is killed with a record of its own in the buffer file.
        const QString ended = runInChild([&] {
            auto *appender = new xlog::Appender; // never closed
            if (!appender->open(config))
                ::_exit(3);
            appender->flushSync();
            appender->write(record("after the old ones"));
            ::kill(::getpid(), SIGKILL);
        });
        QCOMPARE(ended, QStringLiteral("signal 9"));
        QCOMPARE(decodeFolder(dir).text, written ? old.join() : QByteArray());

        for (int session = 0; session < 2; ++session) {
            xlog::Appender appender;
            QVERIFY(appender.open(config));
            appender.write(record("session " + QByteArray::number(session)));
            appender.close();
        }
        const xlog::LogDecoder::Result result = decodeFolder(dir);
        QCOMPARE(result.damaged, 0);
        QCOMPARE(result.text.startsWith(old.join()), written);
        for (const QByteArray &line : old)
            QCOMPARE(result.text.count(line), written ? 1 : 0);
        QCOMPARE(result.text.count("[after the old ones]"), 1);
        QCOMPARE(result.text.count("[session 0]"), 1);
        QCOMPARE(result.text.count("[session 1]"), 1);
        QVERIFY(result.text.indexOf("[after the old ones]") < result.text.indexOf("[session 0]"));
        QVERIFY(result.text.indexOf("[session 0]") < result.text.indexOf("[session 1]"));
    }

    // Another process cutting the buffer file short raises no signal in the appender: its
    // records reach the log, and one appended later is in the file again, so a crash then
    // leaves it to the next start.
    void bufferFileCutShortByAnotherProcess_data()
    {
        QTest::addColumn<qint64>("cutTo");
        QTest::newRow("cut to nothing") << qint64(0);
        QTest::newRow("cut inside its records") << qint64(4096);
    }

    void bufferFileCutShortByAnotherProcess()
    {
        QFETCH(qint64, cutTo);
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::AppenderConfig config = testConfig(dir, 3600 * 1000);
        config.cacheDir = TestEnvironment::freshFolder(QStringLiteral("cache"));
        const QByteArray buffer = QFile::encodeName(config.cacheDir + QStringLiteral("/vorx.buffer"));
        const QByteArray padding(500, 'p');
        constexpr int kEach = 20; // more than the cut leaves
        const QString ended = runInChild([&] {
            auto *appender = new xlog::Appender; // never closed
            if (!appender->open(config))
                ::_exit(3);
            for (int n = 0; n < kEach; ++n)
                appender->write(record("before the cut " + QByteArray::number(n) + ' ' + padding));
            if (runInChild([&] { ::_exit(::truncate(buffer.constData(), off_t(cutTo)) == 0 ? 0 : 1); })
                != QLatin1String("exit 0"))
                ::_exit(4);
            for (int n = 0; n < kEach; ++n)
                appender->write(record("after the cut " + QByteArray::number(n) + ' ' + padding));
            appender->flushSync();
            appender->write(record("last words"));
            ::kill(::getpid(), SIGKILL);
        });
        QCOMPARE(ended, QStringLiteral("signal 9"));

        xlog::Appender next;
        QVERIFY(next.open(config));
        next.write(record("next start"));
        next.close();
        const xlog::LogDecoder::Result result = decodeFolder(dir);
        QCOMPARE(result.damaged, 0);
        for (const QByteArray part : {"before the cut ", "after the cut "}) {
            for (int n = 0; n < kEach; ++n) {
                const QByteArray message = "[" + part + QByteArray::number(n) + ' ' + padding + "]";
                QVERIFY2(result.text.count(message) == 1, message.left(40).constData());
            }
        }
        QCOMPARE(result.text.count("[last words]"), 1);
        QVERIFY(result.text.indexOf("[last words]") < result.text.indexOf("[next start]"));
        QVERIFY(!result.text.contains('\0'));
    }

    // A process that returns from main with three appenders open, the process-wide one and
    // two never destroyed, and records pending in each exits 0, and the records of each are in
    // its log then, not at the next start, also one logged from a thread-local destructor. Each run
    // goes to a log folder of its own over one cache folder, so a record left behind would
    // turn up in the next run's log.
    void processEndingWithoutCloseWritesItsRecords_data()
    {
        QTest::addColumn<bool>("withCache");
        QTest::newRow("buffer in memory") << false;
        QTest::newRow("buffer file in the cache folder") << true;
    }

    void processEndingWithoutCloseWritesItsRecords()
    {
        QFETCH(bool, withCache);
        constexpr int kRuns = 50;
        const QString cache = withCache ? TestEnvironment::freshFolder(QStringLiteral("cache")) : QString();
        for (int run = 0; run < kRuns; ++run) {
            const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
            const QByteArray name = "run" + QByteArray::number(run);
            QProcess probe;
            probe.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            probe.start(QStringLiteral(NERBO_LOGEXIT_PROBE), {dir, cache, QString::fromLatin1(name)});
            QVERIFY2(probe.waitForFinished(60000), name.constData());
            QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
                     qPrintable(QStringLiteral("%1 %2 %3")
                                    .arg(QString::fromLatin1(name),
                                         probe.exitStatus() == QProcess::CrashExit ? QStringLiteral("died of signal")
                                                                                   : QStringLiteral("exited with"))
                                    .arg(probe.exitCode())));

            // Each appender's file holds its own records and no other's.
            const QList<QPair<QString, QByteArray>> appenders{{"vorx_", "[probe]"}, {"side1_", "[side1]"}, {"side2_", "[side2]"}};
            const xlog::LogDecoder decoder(logtestkey::privateHex());
            for (const auto &appender : appenders) {
                xlog::LogDecoder::Result log;
                for (const QString &file : logFiles(dir)) {
                    if (!file.startsWith(appender.first))
                        continue;
                    const xlog::LogDecoder::Result part = decoder.decodeFile(QDir(dir).filePath(file));
                    log.text += part.text;
                    log.damaged += part.damaged;
                }
                const QByteArray context = appender.first.toLatin1() + ' ' + log.text.right(300);
                QCOMPARE(log.damaged, 0);
                QVERIFY2(log.text.count(appender.second) == 21, context.constData());
                QVERIFY2(log.text.count("][" + name + " first]") == 1, context.constData());
                for (int n = 0; n < 20; ++n)
                    QVERIFY2(log.text.count("][" + name + " pending " + QByteArray::number(n) + "]") == 1,
                             context.constData());
                // Logged from a thread-local destructor of the main thread at exit.
                QVERIFY2(log.text.count("[late][LogExitProbe.cpp, ~LateLogger, 0][late]")
                             == (appender.first == QLatin1String("vorx_") ? 1 : 0),
                         context.constData());
            }
        }
    }

    void openRejectsBadKeys_data()
    {
        QTest::addColumn<QByteArray>("key");
        const QByteArray good = logtestkey::publicHex();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << good.left(126);
        QTest::newRow("not hex") << good.left(127) + 'g';
        QTest::newRow("compressed form") << "02" + good.left(64);
        QTest::newRow("not on the curve") << good.left(127) + (good.endsWith('e') ? 'f' : 'e');
        QTest::newRow("private key") << logtestkey::privateHex() + logtestkey::privateHex();
    }

    void openRejectsBadKeys()
    {
        QFETCH(QByteArray, key);
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::AppenderConfig config = testConfig(dir);
        config.publicKeyHex = key;
        xlog::Appender appender;
        QVERIFY(!appender.open(config));
        appender.write(record("lost"));
        appender.close();
        QVERIFY(logFiles(dir).isEmpty());
    }

    void decoderSkipsDamage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QByteArray>("survivor");
        QTest::newRow("truncated tail") << "truncate" << 1 << QByteArray("[first]");
        QTest::newRow("altered first block") << "alter" << 1 << QByteArray("[second]");
        QTest::newRow("garbage in front") << "prefix" << 2 << QByteArray("[first]");
    }

    void decoderSkipsDamage()
    {
        QFETCH(QString, damage);
        QFETCH(int, blocks);
        QFETCH(QByteArray, survivor);
        const QString dir = TestEnvironment::freshFolder(QStringLiteral("log"));
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(dir)));
        appender.write(record("first"));
        appender.flushSync();
        appender.write(record("second"));
        appender.close();
        const QString path = QDir(dir).filePath(logFiles(dir).value(0));
        QByteArray bytes = TestFiles::read(path);
        if (damage == QLatin1String("truncate"))
            bytes.chop(5);
        else if (damage == QLatin1String("alter"))
            bytes[xlog::LogCipher::kHeaderSize + 2] = char(bytes.at(xlog::LogCipher::kHeaderSize + 2) ^ 0x01);
        else
            bytes.prepend("VXLBgarbage");

        const xlog::LogDecoder::Result result = xlog::LogDecoder(logtestkey::privateHex()).decode(bytes);
        QCOMPARE(result.blocks, blocks);
        QCOMPARE(result.damaged, 1);
        QVERIFY(result.text.contains(survivor));
    }

    void decoderRejectsMalformedKey()
    {
        QVERIFY(xlog::LogDecoder(logtestkey::privateHex()).isValid());
        QVERIFY(!xlog::LogDecoder(logtestkey::privateHex().left(63)).isValid());
        QVERIFY(!xlog::LogDecoder(QByteArray(64, '0')).isValid());
    }

    void generatedKeyPairsWork()
    {
        QByteArray privateHex;
        QByteArray publicHex;
        QVERIFY(xlog::LogCipher::generateKeyPair(&privateHex, &publicHex));
        QCOMPARE(privateHex.size(), 64);
        QCOMPARE(publicHex.size(), 128);
        const QByteArray block = xlog::LogCipher::seal(xlog::LogCipher::publicKeyFromHex(publicHex), "payload");
        QByteArray payload;
        qint64 size = 0;
        QCOMPARE(xlog::LogCipher::open(xlog::LogCipher::privateKeyFromHex(privateHex), block.constData(),
                                       block.size(), &payload, &size),
                 xlog::LogCipher::OpenResult::Ok);
        QCOMPARE(payload, QByteArray("payload"));
        QCOMPARE(size, qint64(block.size()));
    }
};

NERBO_TEST_MAIN(TestLogAppender)
#include "tst_logappender.moc"
