#include "platform/log/LogAppender.h"
#include "platform/log/LogTestKit.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

using namespace logtest;

namespace {

constexpr qint64 kDiskBytes = 4 * 1024 * 1024;
constexpr int kRecords = 300; // of about 1 KiB: more than the buffer file holds

QByteArray numbered(int n)
{
    return "record " + QByteArray::number(n) + ' ' + QByteArray(1000, 'x');
}

qint64 diskBytes(SmallDisk::Kind kind)
{
    return qMax(kDiskBytes, SmallDisk::smallestBytes(kind));
}

// A tmpfs writes a changed block in place, btrfs puts it elsewhere: on a full btrfs even a
// file whose blocks were reserved refuses a change.
void addDiskRows(const std::function<void(const char *, SmallDisk::Kind)> &add)
{
    add("tmpfs", SmallDisk::Kind::Tmpfs);
    add("btrfs", SmallDisk::Kind::Btrfs);
}

QByteArray joined(const QList<QByteArray> &lines)
{
    QByteArray all;
    for (const QByteArray &line : lines)
        all += line + '\n';
    return all;
}

} // namespace

// The log appender on a filesystem that is really full: a small tmpfs or btrfs of the test's
// own.
class TestLogFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!SmallDisk::available())
            QSKIP(qPrintable(SmallDisk::why()));
    }

    // Opened on a full disk, the appender runs: with no buffer file, or one it cannot reserve
    // the blocks of, it keeps its records in memory and says so once in the log; records a
    // previous session left reach the log once; everything arrives once the disk has room.
    void opensOnAFullDisk_data()
    {
        QTest::addColumn<SmallDisk::Kind>("kind");
        QTest::addColumn<QString>("bufferFile");
        QTest::addColumn<bool>("saysSo");
        addDiskRows([](const char *name, SmallDisk::Kind kind) {
            QTest::addRow("%s, no buffer file", name) << kind << "none" << true;
            QTest::addRow("%s, buffer file kept from an earlier start", name) << kind << "kept" << false;
            QTest::addRow("%s, sparse buffer file kept from an earlier start", name) << kind << "sparse" << true;
            QTest::addRow("%s, short buffer file kept from an earlier start", name) << kind << "short" << true;
            // The old layout's file takes records after its own, so it is reserved as a short one is.
            QTest::addRow("%s, buffer file of the old layout kept from an earlier start", name)
                << kind << "old" << true;
        });
    }

    void opensOnAFullDisk()
    {
        QFETCH(SmallDisk::Kind, kind);
        QFETCH(QString, bufferFile);
        QFETCH(bool, saysSo);
        const QString whyNot = SmallDisk::whyNot(kind);
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        SmallDisk disk;
        QVERIFY2(disk.mount(TestEnvironment::freshFolder(QStringLiteral("disk")), diskBytes(kind), kind),
                 qPrintable(disk.error()));
        const QString log = disk.dir() + QStringLiteral("/log");
        xlog::AppenderConfig config = testConfig(log, 3600 * 1000);
        config.cacheDir = disk.dir() + QStringLiteral("/cache");
        const QString buffer = config.cacheDir + QStringLiteral("/vorx.buffer");
        const bool left = bufferFile != QLatin1String("none");
        if (bufferFile == QLatin1String("old")) {
            QVERIFY(QDir().mkpath(config.cacheDir));
            QVERIFY(writeOldBufferFile(buffer, recordLine("left from before", 0)));
        } else if (left) {
            // An earlier start that ended without closing, on a disk with room.
            QCOMPARE(runInChild([&] {
                         auto *earlier = new xlog::Appender; // never closed
                         if (!earlier->open(config))
                             ::_exit(3);
                         earlier->write(record("left from before"));
                     }),
                     QStringLiteral("exit 0"));
            const qint64 size = QFileInfo(buffer).size();
            QVERIFY(size > 8192);
            if (bufferFile == QLatin1String("sparse")) {
                const int fd = ::open(QFile::encodeName(buffer).constData(), O_RDWR | O_CLOEXEC);
                QVERIFY(fd >= 0);
                const int punched = ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 4096, size - 4096);
                ::close(fd);
                QCOMPARE(punched, 0);
            } else if (bufferFile == QLatin1String("short")) {
                QVERIFY(QFile::resize(buffer, 4096));
            }
        }
        QVERIFY(disk.fill());

        StderrCapture capture;
        const QString ended = runInChild([&] {
            xlog::Appender appender;
            if (!appender.open(config))
                ::_exit(3);
            for (int n = 0; n < kRecords; ++n)
                appender.write(record(numbered(n)));
            appender.flushSync(); // the disk refuses them
            disk.release();
            appender.close();
        });
        const QByteArray lines = joined(capture.lines());
        QVERIFY2(ended == QLatin1String("exit 0"), qPrintable(ended + QLatin1Char('\n') + QString::fromUtf8(lines)));
        QVERIFY2(lines.contains("log records wait in memory"), lines.constData());

        // A later start has nothing more of the earlier ones to write.
        xlog::Appender next;
        QVERIFY(next.open(config));
        next.write(record("next start"));
        next.close();

        const xlog::LogDecoder::Result result = decodeFolder(log);
        QCOMPARE(result.damaged, 0);
        for (int n = 0; n < kRecords; ++n)
            QVERIFY2(result.text.count("[record " + QByteArray::number(n) + " x") == 1, qPrintable(QString::number(n)));
        QCOMPARE(result.text.count("[left from before]"), left ? 1 : 0);
        QCOMPARE(result.text.count("log buffer file not used"), saysSo ? 1 : 0);
        if (saysSo)
            QVERIFY(result.text.contains(QFile::encodeName(buffer) + ": No space left on device"));
        QVERIFY(result.text.indexOf("[record 0 x") < result.text.indexOf("[next start]"));
    }

    // A disk that fills after the open: appending the whole buffer file does not fault, and
    // the records reach the log once the disk has room. A tmpfs takes the records into the
    // reserved buffer file; btrfs refuses them there, and the log says so once.
    void diskFillsWhileAppending_data()
    {
        QTest::addColumn<SmallDisk::Kind>("kind");
        QTest::addColumn<int>("refusals");
        addDiskRows([](const char *name, SmallDisk::Kind kind) {
            QTest::newRow(name) << kind << (kind == SmallDisk::Kind::Btrfs ? 1 : 0);
        });
    }

    void diskFillsWhileAppending()
    {
        QFETCH(SmallDisk::Kind, kind);
        QFETCH(int, refusals);
        const QString whyNot = SmallDisk::whyNot(kind);
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        SmallDisk disk;
        QVERIFY2(disk.mount(TestEnvironment::freshFolder(QStringLiteral("disk")), diskBytes(kind), kind),
                 qPrintable(disk.error()));
        const QString log = disk.dir() + QStringLiteral("/log");
        xlog::AppenderConfig config = testConfig(log, 3600 * 1000);
        config.cacheDir = disk.dir() + QStringLiteral("/cache");
        StderrCapture capture;
        const QString ended = runInChild([&] {
            xlog::Appender appender;
            if (!appender.open(config))
                ::_exit(3);
            if (!disk.fill())
                ::_exit(4);
            for (int n = 0; n < kRecords; ++n)
                appender.write(record(numbered(n)));
            appender.flushSync();
            if (decodeFolder(log).text.contains("[record 0 x"))
                ::_exit(5); // a full disk took them
            disk.release();
            appender.close();
        });
        const QByteArray lines = joined(capture.lines());
        QVERIFY2(ended == QLatin1String("exit 0"), qPrintable(ended + QLatin1Char('\n') + QString::fromUtf8(lines)));
        const xlog::LogDecoder::Result result = decodeFolder(log);
        QCOMPARE(result.damaged, 0);
        for (int n = 0; n < kRecords; ++n)
            QVERIFY2(result.text.count("[record " + QByteArray::number(n) + " x") == 1, qPrintable(QString::number(n)));
        QVERIFY(!result.text.contains("log buffer file not used"));
        QCOMPARE(result.text.count("log buffer file refused log records"), refusals);
        QVERIFY2(lines.contains("took the waiting log records"), lines.constData());
    }

    // Records the full disk refused reach the log by themselves once it has room: no flush,
    // no close and no later record asks for them. The wait ends when they are there; its bound
    // is for a writer that never tries again.
    void writesAgainOnceTheDiskHasRoom_data()
    {
        QTest::addColumn<SmallDisk::Kind>("kind");
        addDiskRows([](const char *name, SmallDisk::Kind kind) { QTest::newRow(name) << kind; });
    }

    void writesAgainOnceTheDiskHasRoom()
    {
        QFETCH(SmallDisk::Kind, kind);
        const QString whyNot = SmallDisk::whyNot(kind);
        if (!whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        SmallDisk disk;
        QVERIFY2(disk.mount(TestEnvironment::freshFolder(QStringLiteral("disk")), diskBytes(kind), kind),
                 qPrintable(disk.error()));
        const QString log = disk.dir() + QStringLiteral("/log");
        xlog::AppenderConfig config = testConfig(log, 3600 * 1000);
        config.cacheDir = disk.dir() + QStringLiteral("/cache");
        const QByteArray last = "[record " + QByteArray::number(kRecords - 1) + " x";
        StderrCapture capture;
        const QString ended = runInChild([&] {
            auto *appender = new xlog::Appender; // never closed
            if (!appender->open(config))
                ::_exit(3);
            if (!disk.fill())
                ::_exit(4);
            for (int n = 0; n < kRecords; ++n)
                appender->write(record(numbered(n)));
            appender->flushSync();
            if (decodeFolder(log).text.contains("[record 0 x"))
                ::_exit(5); // a full disk took them
            disk.release();
            QDeadlineTimer bound(60 * 1000);
            while (!decodeFolder(log).text.contains(last)) {
                if (bound.hasExpired())
                    ::_exit(6); // still not written
                QThread::msleep(20);
            }
        });
        const QByteArray lines = joined(capture.lines());
        QVERIFY2(ended == QLatin1String("exit 0"), qPrintable(ended + QLatin1Char('\n') + QString::fromUtf8(lines)));
        QVERIFY2(lines.contains("took the waiting log records"), lines.constData());
        const xlog::LogDecoder::Result result = decodeFolder(log);
        QCOMPARE(result.damaged, 0);
        for (int n = 0; n < kRecords; ++n)
            QVERIFY2(result.text.count("[record " + QByteArray::number(n) + " x") == 1, qPrintable(QString::number(n)));
    }

    // A block the disk takes only in part is cut off again: the blocks before it stay whole,
    // and the refused records arrive whole later.
    void partOfABlockIsCutOffAgain()
    {
        SmallDisk disk;
        QVERIFY2(disk.mount(TestEnvironment::freshFolder(QStringLiteral("disk")), kDiskBytes), qPrintable(disk.error()));
        const QString log = disk.dir() + QStringLiteral("/log");
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(log, 3600 * 1000)));
        const QString path = appender.currentFilePath();
        appender.write(record("first"));
        appender.flushSync();
        const qint64 before = QFileInfo(path).size();
        QVERIFY(before > 0);

        QVERIFY(disk.fillLeaving(64 * 1024));
        QByteArray noise(200 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(84);
        generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        const QByteArray big = noise.toBase64(); // hardly compressible: a block larger than the room
        StderrCapture capture;
        appender.write(record(big));
        appender.flushSync();
        QCOMPARE(QFileInfo(path).size(), before);
        QVERIFY(disk.freeBytes() > 0);

        disk.release();
        appender.write(record("last"));
        appender.close();
        capture.lines();
        const xlog::LogDecoder::Result result = decodeFolder(log);
        QCOMPARE(result.damaged, 0);
        QCOMPARE(result.text.count("[first]"), 1);
        QCOMPARE(result.text.count("[" + big + "]"), 1);
        QCOMPARE(result.text.count("[last]"), 1);
    }

    // While the log file refuses blocks, the buffer file grows for the waiting records only
    // where the disk keeps 64 MiB free beside it: on a small disk it stays as it was opened, and
    // the records still reach the log once it takes them.
    void theBufferFileLeavesTheLastRoomOfADiskAlone()
    {
        SmallDisk disk;
        QVERIFY2(disk.mount(TestEnvironment::freshFolder(QStringLiteral("disk")), 16 * 1024 * 1024),
                 qPrintable(disk.error()));
        const QString log = disk.dir() + QStringLiteral("/log");
        xlog::AppenderConfig config = testConfig(log, 3600 * 1000);
        config.cacheDir = disk.dir() + QStringLiteral("/cache");
        const QString buffer = config.cacheDir + QStringLiteral("/vorx.buffer");
        xlog::Appender appender;
        QVERIFY(appender.open(config));
        const qint64 opened = QFileInfo(buffer).size();
        QVERIFY(opened > 0);
        const QString path = appender.currentFilePath();
        QVERIFY(QDir().mkdir(path)); // a folder where the log file goes
        StderrCapture capture;
        for (int n = 0; n < 1000; ++n)
            appender.write(record(numbered(n)));
        appender.flushSync();
        QCOMPARE(QFileInfo(buffer).size(), opened);
        QVERIFY(disk.freeBytes() > 8 * 1024 * 1024);
        QVERIFY(QDir().rmdir(path));
        appender.close();
        capture.lines();
        const xlog::LogDecoder::Result result = decodeFolder(log);
        QCOMPARE(result.damaged, 0);
        for (int n = 0; n < 1000; ++n)
            QVERIFY2(result.text.count("[record " + QByteArray::number(n) + " x") == 1, qPrintable(QString::number(n)));
    }

    // Records wait in memory up to a bound; those beyond it are dropped, and the log says
    // how many once the file takes the waiting ones.
    void recordsBeyondTheBoundAreCounted()
    {
        SmallDisk disk;
        QVERIFY2(disk.mount(TestEnvironment::freshFolder(QStringLiteral("disk")), kDiskBytes), qPrintable(disk.error()));
        const QString log = disk.dir() + QStringLiteral("/log");
        xlog::Appender appender;
        QVERIFY(appender.open(testConfig(log, 3600 * 1000)));
        QVERIFY(disk.fill());
        StderrCapture capture;
        const int total = 6000; // about 6 MB
        for (int n = 0; n < total; ++n) {
            appender.write(record(numbered(n)));
            if (n % 500 == 0)
                appender.flushSync();
        }
        disk.release();
        appender.close();
        const QByteArray lines = joined(capture.lines());
        QVERIFY2(lines.contains("log records dropped"), lines.constData());

        const xlog::LogDecoder::Result result = decodeFolder(log);
        QCOMPARE(result.damaged, 0);
        int kept = 0; // the first ones, in order
        for (int at = 0; kept < total; ++kept) {
            at = result.text.indexOf("[record " + QByteArray::number(kept) + " x", at);
            if (at < 0)
                break;
        }
        QVERIFY2(kept > 1000 && kept < total, qPrintable(QString::number(kept)));
        QCOMPARE(result.text.count("[record "), kept); // the first ones, none after a gap
        const QByteArray note = QByteArray::number(total - kept) + " log records dropped";
        QVERIFY2(result.text.count(note) == 1, note.constData());
    }
};

NERBO_TEST_MAIN_WITH_SMALL_DISKS(TestLogFullDisk)

#include "tst_logfulldisk.moc"
