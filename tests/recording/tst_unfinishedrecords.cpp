/*
 * Leaves recordings as a lost program would leave them, runs UnfinishedRecords::completeAll() and
 * reads the tables, files and marks back. A typical test writes audio with a fixed modification
 * time, sets a mark with markOpen() and inserts the started row, which completeAll() then has to
 * bring together. Three outcomes are told apart: a record settled with its mark gone, a record
 * left untouched with its mark for a later start, and a mark dropped because no row belongs to it.
 * Marks, store and audio folder are shared between tests, so init() empties them first. One test
 * runs this same program again to watch its exit.
 */
#include "recording/UnfinishedRecords.h"

#include "core/paths/SystemConfig.h"
#include "store/db/Dbmanager.h"
#include "store/db/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace {

// The recording was lost this long after its start: the audio files were last written then.
constexpr qint64 kLostAfterMs = 15000;
// Milliseconds since the epoch. Its decimal text serves both as record id and as CREATETIME, and
// audio lost 15000 ms later was last written at 1700000015000.
constexpr qint64 kCreated = 1700000000000;

// The parts are joined without a separator, so audioPath() has to bring its own at the end for the
// file to lie inside the folder.
QString audioFile(const QString &id, const char *side)
{
    return SystemConfig::audioPath() + id + QLatin1String(side);
}

// An audio file of that many bytes, last written at the given time; none for -1.
bool writeAudio(const QString &name, int bytes, qint64 writtenMs)
{
    // Making no file counts as success, so a caller can check both sides the same way. Zero is a
    // different case: it creates a file that is there but empty.
    if (bytes < 0)
        return true;
    QFile file(name);
    // A short write or a time that cannot be set fails the helper, because the tests derive sizes
    // and end times from both. Qt sets a file time just while the file is open, hence before the
    // destructor closes it.
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(bytes, '\x11')) == bytes
           && file.setFileTime(QDateTime::fromMSecsSinceEpoch(writtenMs), QFileDevice::FileModificationTime);
}

// The row a recording's start writes: no sizes, no duration, no end time.
RecordEntity startedRow(const QString &id, int type, const QString &user)
{
    RecordEntity row;
    row.ID = id;
    // The id is the creation time as text, so the two columns start out equal.
    row.CREATETIME = id;
    row.TITLE = QStringLiteral("started");
    row.USERID = user;
    row.RECORDTYPE = type;
    row.CALLTYPE = type == 0 ? 1 : 0;
    // Type 1 has no microphone side and type 3 no speaker side; type 0, a call, gets both paths.
    if (type != 1)
        row.FILEPATHMIC = audioFile(id, "_mic.pcm");
    if (type != 3)
        row.FILEPATHSPEAKER = audioFile(id, "_spk.pcm");
    // A one-sided recording names its single file here as well, so type 3 repeats FILEPATHMIC. A
    // call has two files and leaves the field empty.
    row.FILEPATH = type == 1 ? row.FILEPATHSPEAKER : type == 3 ? row.FILEPATHMIC : QString();
    return row;
}

SentenceEntity storedSentence(const QString &recordId, const QString &sentenceId, int startMs, const QString &text)
{
    SentenceEntity s;
    s.RECORDID = recordId;
    s.SENTENCEID = sentenceId;
    // The record id goes into the key, since sentence numbers start again in another record:
    // sentence 2 of 1700000000000 becomes "1700000000000_2".
    s.ID = recordId + QLatin1Char('_') + sentenceId;
    s.STARTTIME = QString::number(startMs);
    s.ENDTIME = QString::number(startMs + 500);
    s.CONTENT = text;
    return s;
}

// Gives an empty map when no such row exists, because value(0) on an empty list returns a default
// one. The tests take that as proof that the record was removed.
RowMap recordRow(const QString &id)
{
    return StoreFixture::rows(QStringLiteral("SELECT * FROM t_record WHERE ID = '%1'").arg(id)).value(0);
}

// The rows as text, one "column=value" list each, so a difference shows.
QStringList rowsText(const QList<RowMap> &rows)
{
    QStringList texts;
    for (const RowMap &row : rows) {
        QStringList columns;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            columns << it.key() + QLatin1Char('=') + it.value();
        // Sorting makes the text independent of the map's own order of columns. The order of the
        // rows is kept as given, so a query for several rows needs its own ORDER BY.
        columns.sort();
        texts << columns.join(QLatin1Char(';'));
    }
    return texts;
}

int sentenceCount(const QString &id)
{
    return StoreFixture::rows(QStringLiteral("SELECT * FROM t_sentence WHERE RECORDID = '%1'").arg(id)).size();
}

// Lets a recording go from the static destruction, as a recording manager ended by it does.
struct LateRelease
{
    QString id;
    // For a static object this runs after main() has returned, where a crash can be noticed just
    // through the exit status of the process.
    ~LateRelease() { UnfinishedRecords::releaseOpen(id); }
};

} // namespace

// The next start's completion of recordings that never reached their stop, on a real store
// and real audio files, told apart from other records only by the marks their starts left.
class TestUnfinishedRecords : public QObject
{
    Q_OBJECT
private:
    // Owns the store from init() to cleanup(). The tests themselves reach it through
    // Dbmanager::instance().
    std::unique_ptr<Dbmanager> m_db;

    void insert(const RecordEntity &row)
    {
        // A failing QVERIFY leaves just this helper; the calling test is marked as failed but runs
        // on.
        QVERIFY(Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).insert(row));
    }

private slots:
    void init()
    {
        m_db = StoreFixture::openFreshDatabase();
        QVERIFY(m_db);
        // A fresh database does not remove the marks, and some tests end with one still in place.
        // A leftover would change the counts and id lists that the next test compares.
        for (const QString &id : UnfinishedRecords::ids())
            UnfinishedRecords::markClosed(id);
        // Earlier rows may have left looping links or a folder at an audio file's path, so the
        // whole tree goes. It is made again at once because writeAudio() creates no folders.
        QDir(SystemConfig::audioPath()).removeRecursively();
        QDir().mkpath(SystemConfig::audioPath());
    }
    void cleanup() { StoreFixture::closeDatabase(m_db); }

    void aMarkedRecordIsCompletedFromItsAudio_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("micBytes"); // -1: no file
        QTest::addColumn<int>("speakerBytes");
        QTest::addColumn<QString>("subtitle"); // written while recording
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("fileSize");
        QTest::addColumn<QString>("subtitleAfter");

        // At 32 bytes per millisecond the microphone's 96000 bytes give 3000 ms and the speaker's
        // 64000 give 2000, so 3000 is expected. FILESIZE stays "0" for a call, whose sizes stand
        // in the two side columns.
        QTest::newRow("a call: the longer side gives the duration") << 0 << 96000 << 64000 << "hello" << true << "0" << "hello";
        QTest::newRow("captions: the file size is the speaker's") << 1 << -1 << 32000 << "hello" << true << "32000" << "hello";
        QTest::newRow("a live scene without a subtitle takes its first sentence")
            << 3 << 48000 << -1 << "" << true << "0" << "first words";
        // Both files exist with no bytes. The record holds sentences, yet without audio it is
        // removed together with them.
        QTest::newRow("a call whose files stayed empty goes") << 0 << 0 << 0 << "" << false << "" << "";
        // The folder is there and just the file is absent, which counts as nothing recorded. A
        // missing folder is another case, tested below, and keeps the record.
        QTest::newRow("a live scene lost before its file was made goes") << 3 << -1 << -1 << "" << false << "" << "";
    }
    void aMarkedRecordIsCompletedFromItsAudio()
    {
        QFETCH(int, type);
        QFETCH(int, micBytes);
        QFETCH(int, speakerBytes);
        QFETCH(QString, subtitle);
        QFETCH(bool, kept);
        const QString id = QString::number(kCreated);
        RecordEntity started = startedRow(id, type, QStringLiteral("u1"));
        started.SUBTITLE = subtitle;
        const qint64 lost = kCreated + kLostAfterMs;
        // The microphone side stops 40 ms before the speaker side, so the expected end shows which
        // file was used: 1700000015000 with a speaker file, 1700000014960 with the microphone's
        // alone.
        QVERIFY(writeAudio(audioFile(id, "_mic.pcm"), micBytes, lost - 40));
        QVERIFY(writeAudio(audioFile(id, "_spk.pcm"), speakerBytes, lost));
        // The mark is set before the row is inserted. A loss between the two steps leaves a mark
        // without a row, the case of aMarkWhoseRowWasNeverStoredIsDropped().
        QVERIFY(UnfinishedRecords::markOpen(id, QStringLiteral("u1")));
        insert(started);
        // The later sentence is inserted first, so taking the subtitle by order of insertion would
        // give "later words" and fail.
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false)
            .insertList({storedSentence(id, "2", 900, "later words"), storedSentence(id, "1", 120, "first words")});

        // A removed record counts as well as a completed one, so the result is 1 for each data
        // row.
        QCOMPARE(UnfinishedRecords::completeAll(), 1);

        QVERIFY(UnfinishedRecords::ids().isEmpty());
        const RowMap row = recordRow(id);
        if (!kept) {
            QVERIFY(row.isEmpty());
            QCOMPARE(sentenceCount(id), 0);
            QVERIFY(!QFile::exists(audioFile(id, "_mic.pcm")));
            QVERIFY(!QFile::exists(audioFile(id, "_spk.pcm")));
            return;
        }
        // The -1 for "no file" becomes 0, the size that a side without a file must show.
        const int mic = qMax(micBytes, 0);
        const int speaker = qMax(speakerBytes, 0);
        QCOMPARE(row.value("FILESIZEMIC"), QString::number(mic));
        QCOMPARE(row.value("FILESIZESPEAKER"), QString::number(speaker));
        QTEST(row.value("FILESIZE"), "fileSize");
        QCOMPARE(row.value("DURATION"), QString::number(qMax(mic, speaker) / 32));
        // The end is when its audio stopped, not this start.
        QCOMPARE(row.value("ENDTIME"), QString::number(micBytes >= 0 && speakerBytes < 0 ? lost - 40 : lost));
        QTEST(row.value("SUBTITLE"), "subtitleAfter");
        QCOMPARE(row.value("TITLE"), QStringLiteral("started"));
        QCOMPARE(sentenceCount(id), 2);
    }

    void recordsWithoutAMarkStayAsTheyAre()
    {
        // A record from the cloud: no audio here, no duration, no end time, as a lost one.
        RecordEntity cloud = startedRow(QStringLiteral("1600000000000"), 0, QStringLiteral("u1"));
        cloud.REMOTEID = QStringLiteral("cloud-7");
        insert(cloud);
        // And one that ended before the files were lost.
        RecordEntity ended = startedRow(QStringLiteral("1650000000000"), 3, QStringLiteral("u1"));
        // The row names a microphone file that does not exist, but its duration, size and end are
        // already set: 32000 bytes, 1000 ms, ending 1000 ms after its creation.
        ended.DURATION = 1000;
        ended.FILESIZEMIC = 32000;
        ended.ENDTIME = QStringLiteral("1650000001000");
        insert(ended);
        // Taken before the marked record is inserted, so the later query has to leave that one out
        // to be comparable.
        const QStringList before = rowsText(StoreFixture::rows(QStringLiteral("SELECT * FROM t_record ORDER BY ID")));
        QCOMPARE(before.size(), 2);
        const QString lost = QString::number(kCreated);
        QVERIFY(writeAudio(audioFile(lost, "_mic.pcm"), 3200, kCreated + kLostAfterMs));
        QVERIFY(UnfinishedRecords::markOpen(lost, QStringLiteral("u1")));
        insert(startedRow(lost, 3, QStringLiteral("u1")));

        // Three rows are stored and one is marked, so just one may be counted. Its 3200 bytes give
        // the 100 ms checked below.
        QCOMPARE(UnfinishedRecords::completeAll(), 1);

        QCOMPARE(rowsText(StoreFixture::rows(QStringLiteral("SELECT * FROM t_record WHERE ID <> '%1' ORDER BY ID").arg(lost))),
                 before);
        QCOMPARE(recordRow(lost).value("DURATION"), QStringLiteral("100"));
    }

    void aMarkOfAnotherUserWaitsForTheirStart()
    {
        const QString id = QString::number(kCreated);
        QVERIFY(writeAudio(audioFile(id, "_mic.pcm"), 6400, kCreated + kLostAfterMs));
        StoreFixture::signIn(QStringLiteral("u2"));
        QVERIFY(UnfinishedRecords::markOpen(id, QStringLiteral("u2")));
        insert(startedRow(id, 3, QStringLiteral("u2")));
        StoreFixture::signIn(QStringLiteral("u1"));

        // The signed-in user is u1 while the mark names u2. Nothing is counted, the mark stays and
        // the duration is still the one of the start.
        QCOMPARE(UnfinishedRecords::completeAll(), 0);
        QCOMPARE(UnfinishedRecords::ids(), QStringList{id});
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT DURATION FROM t_record")).value(0).value("DURATION"),
                 QStringLiteral("0"));

        StoreFixture::signIn(QStringLiteral("u2"));
        // The same mark is taken up once its owner is signed in: 6400 bytes / 32 = 200 ms.
        QCOMPARE(UnfinishedRecords::completeAll(), 1);
        QVERIFY(UnfinishedRecords::ids().isEmpty());
        QCOMPARE(recordRow(id).value("DURATION"), QStringLiteral("200"));
    }

    void aRecordWhoseAudioCannotBeReadIsKeptForTheNextStart_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("micPath"); // what stands at the microphone's path
        QTest::newRow("a live scene whose folder is missing (a drive not mounted)") << 3 << "missing folder";
        QTest::newRow("a live scene whose file is a link that loops") << 3 << "loop";
        QTest::newRow("a live scene whose path is a folder") << 3 << "folder";
        // Here one side could be measured. The record must still be left whole, since a duration
        // from the speaker alone might be too short.
        QTest::newRow("a call whose far end is readable and microphone a loop") << 0 << "loop";
    }
    void aRecordWhoseAudioCannotBeReadIsKeptForTheNextStart()
    {
        QFETCH(int, type);
        QFETCH(QString, micPath);
        const QString id = QString::number(kCreated);
        RecordEntity started = startedRow(id, type, QStringLiteral("u1"));
        if (micPath == "missing folder") {
            // Nothing creates the "unmounted" folder, so not even the place of the file can be
            // looked into.
            started.FILEPATHMIC = TestEnvironment::root() + QStringLiteral("/unmounted/") + id + "_mic.pcm";
            started.FILEPATH = started.FILEPATHMIC;
        } else if (micPath == "loop") {
            const QString other = started.FILEPATHMIC + QStringLiteral(".other");
            // The two links point at each other, so resolving the path ends in an error that
            // differs from "no such file".
            QVERIFY(QFile::link(other, started.FILEPATHMIC));
            QVERIFY(QFile::link(started.FILEPATHMIC, other));
        } else {
            QVERIFY(QDir().mkpath(started.FILEPATHMIC));
        }
        QVERIFY(writeAudio(audioFile(id, "_spk.pcm"), type == 0 ? 32000 : -1, kCreated + kLostAfterMs));
        QVERIFY(UnfinishedRecords::markOpen(id, QStringLiteral("u1")));
        insert(started);
        Dbmanager::instance()->sentenceDAO(QStringLiteral("main"), false)
            .insertList({storedSentence(id, "1", 120, "first words")});
        // Taken after the setup is finished; the comparison below then covers each column,
        // including the ones completion would fill.
        const QStringList before = rowsText(StoreFixture::rows(QStringLiteral("SELECT * FROM t_record")));

        QCOMPARE(UnfinishedRecords::completeAll(), 0);

        QCOMPARE(UnfinishedRecords::ids(), QStringList{id});
        QCOMPARE(rowsText(StoreFixture::rows(QStringLiteral("SELECT * FROM t_record"))), before);
        QCOMPARE(sentenceCount(id), 1);
        // QFileInfo reports 0 for an absent file, which fits the live scenes. For the call it
        // proves that the readable side was not deleted.
        QCOMPARE(QFileInfo(audioFile(id, "_spk.pcm")).size(), type == 0 ? 32000 : 0);
    }

    void aMarkWhoseOwnerCannotBeReadIsKeptAndSkipped_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("signed out") << "";
        QTest::newRow("signed in") << "u1";
    }
    void aMarkWhoseOwnerCannotBeReadIsKeptAndSkipped()
    {
        QFETCH(QString, user);
        const QString id = QString::number(kCreated);
        StoreFixture::signIn(user);
        QVERIFY(writeAudio(audioFile(id, "_mic.pcm"), 6400, kCreated + kLostAfterMs));
        // The row belongs to whoever is signed in, also in the signed-out case. An unreadable mark
        // must therefore not pass for one with an empty owner.
        insert(startedRow(id, 3, user));
        // A mark that opens but whose read fails, for root too.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), SystemConfig::dataPath(QStringLiteral("unfinished")) + id));
        // The mark is listed by its file name, so it shows up although its content cannot be read.
        QCOMPARE(UnfinishedRecords::ids(), QStringList{id});

        QCOMPARE(UnfinishedRecords::completeAll(), 0);

        QCOMPARE(UnfinishedRecords::ids(), QStringList{id});
        QCOMPARE(recordRow(id).value("DURATION"), QStringLiteral("0"));
        QCOMPARE(recordRow(id).value("ENDTIME"), QString());
        // The first data row signs the user out; this puts u1 back for the tests that follow.
        StoreFixture::signIn(QStringLiteral("u1"));
    }

    void aRecordingLetGoInTheStaticDestructionFindsTheOpenSet()
    {
        // The variable tells the child from the parent. Without it the child would start a child
        // of its own.
        if (qEnvironmentVariableIsSet("NERBO_LATE_RELEASE")) {
            // The child: its user made before the set, so destroyed after it.
            static LateRelease late{QStringLiteral("1700000000000")};
            UnfinishedRecords::holdOpen(late.id);
            return;
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NERBO_LATE_RELEASE"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Naming the test function makes QtTest run just that one in the child.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("aRecordingLetGoInTheStaticDestructionFindsTheOpenSet")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray errors = child.readAllStandardError();
        // A crash during static destruction comes after the test has passed, so the exit status
        // has to be checked too. The end of the error output is shown on failure.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 errors.right(3000).constData());
    }

    void aMarkWhoseRowWasNeverStoredIsDropped()
    {
        QVERIFY(UnfinishedRecords::markOpen(QString::number(kCreated), QStringLiteral("u1")));
        // Nothing was completed, so the count is 0, yet the mark goes. Kept, it would be looked at
        // again on each start.
        QCOMPARE(UnfinishedRecords::completeAll(), 0);
        QVERIFY(UnfinishedRecords::ids().isEmpty());
        QCOMPARE(StoreFixture::rows(QStringLiteral("SELECT * FROM t_record")).size(), 0);
    }
};

NERBO_TEST_MAIN(TestUnfinishedRecords)
#include "tst_unfinishedrecords.moc"
