/*
 * Runs Dbmanager against real SQLite files: new ones, files of each older layout, damaged ones and
 * files whose upgrade stopped half-way. A typical test creates the file, builds an old layout with
 * fixture(), sets the stored version and calls init(), then compares schema() and a few rows with
 * expectations. The version lives in the settings and the tables in the file, so the two can be
 * made to disagree on purpose. The test of the exit path starts this same program again as a child
 * process, which is why main() is written by hand.
 */
#include "StoreFixture.h"
#include "store/db/Dbmanager.h"
#include "core/paths/SystemConfig.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstring>

using namespace StoreFixture;

namespace {

// Columns as "NAME TYPE" with optional flags: nn (NOT NULL), d=<default>, pk<n>.
QSet<QString> table(const QString &name, const QStringList &columns)
{
    // Turns "ID CHAR(50) nn pk1" of t_record into "t_record.ID CHAR(50) 1  1". The two blanks in a
    // row enclose the empty default. Columns are split at blanks, so a type name must not contain
    // one.
    QSet<QString> set;
    for (const QString &column : columns) {
        const QStringList parts = column.split(QLatin1Char(' '));
        // These are the values SQLite reports for a column without flags: nullable, no default,
        // not part of the key.
        QString notNull = QStringLiteral("0"), dflt, pk = QStringLiteral("0");
        for (const QString &flag : parts.mid(2)) {
            if (flag == QLatin1String("nn"))
                notNull = QStringLiteral("1");
            else if (flag.startsWith(QLatin1String("d=")))
                dflt = flag.mid(2);
            else if (flag.startsWith(QLatin1String("pk")))
                pk = flag.mid(2);
        }
        // The pattern has to stay the same as the one in StoreFixture::schema(), because the tests
        // compare the two sets as plain text.
        set.insert(QStringLiteral("%1.%2 %3 %4 %5 %6").arg(name, parts[0], parts[1], notNull, dflt, pk));
    }
    return set;
}

QSet<QString> schemaV9()
{
    // A set has no order, so a column that ALTER TABLE put at the end still matches the same
    // column in the middle of a new table. In t_record_todo, pk1 and pk2 give the positions in the
    // composite key; its columns lack nn because SQLite does not imply NOT NULL for such a key.
    return table(QStringLiteral("t_record"),
                 {"ID CHAR(50) nn pk1", "TITLE TEXT", "SUBTITLE TEXT", "CREATETIME CHAR(20)", "ENDTIME CHAR(20)",
                  "FILEPATHMIC TEXT", "FILEPATHSPEAKER TEXT", "FILESIZEMIC INTEGER d=0", "FILESIZESPEAKER INTEGER d=0",
                  "FILEPATH TEXT", "FILESIZE INTEGER d=0", "FILEPATHMP3 TEXT", "FILESIZEMP3 INTEGER d=0",
                  "DURATION INTEGER d=0", "ADDRESS TEXT", "MOBILE CHAR(20)", "LANGUAGE CHAR(20)", "MORELANGUAGE TEXT",
                  "TARLANGUAGE CHAR(20)", "HEADSETMODEL CHAR(20)", "UPLOADSTATE INTEGER d=0", "RECORDTYPE INTEGER d=0",
                  "CALLTYPE INTEGER d=0", "HASROLESEPARATION INTEGER d=0", "ROLESIZE INTEGER d=0",
                  "ONLYRECORD INTEGER d=0", "CATEGORYID CHAR(20)", "UPDATETIME CHAR(20)", "UPDATETIMELOCAL CHAR(20)",
                  "BUSINESS CHAR(20)", "REMOTEID TEXT", "OSSID TEXT", "TRANSOSSID TEXT", "IMGOSSID TEXT",
                  "FILEURL TEXT", "IMGURL TEXT", "USERID TEXT", "LOCALUPLOADSTATE INTEGER d=0",
                  "DELETE_FLAG INTEGER d=0", "TRANSFER_COUNT INTEGER d=0", "HAS_SUMMARY INTEGER d=0",
                  "RECYCLE_FLAG INTEGER d=0", "DELETE_TIME CHAR(20)", "REMAIN_TIME CHAR(20)", "SUMMARY TEXT"})
           + table(QStringLiteral("t_sentence"),
                   {"ID CHAR(50) nn pk1", "SENTENCEID CHAR(50) nn", "RECORDID CHAR(50) nn", "PARAGRAPHID CHAR(50)",
                    "CONTENT TEXT", "STARTTIME CHAR(20)", "ENDTIME CHAR(20)", "ROLEID CHAR(20)", "ROLENAME TEXT",
                    "WP CHAR(20)", "SUMMARY INTEGER d=0", "SOURCE CHAR(20)", "SESSIONID TEXT", "SRCLANGUAGE TEXT",
                    "TARLANGUAGE TEXT", "TRANSLATION TEXT", "MARKLIST TEXT"})
           + table(QStringLiteral("t_record_category"),
                   {"CATEGORY_ID CHAR(50) nn pk1", "CATEGORY_NAME CHAR(50)", "CREATE_TIME CHAR(20)", "COUNT CHAR(20)",
                    "USERID CHAR(50)", "SORT INTEGER d=0"})
           + table(QStringLiteral("t_record_todo"),
                   {"RECORDREMOTEID CHAR(50) pk1", "ID CHAR(50) pk2", "PID CHAR(50)", "TEXT TEXT",
                    "CHECKED INTEGER d=0", "SORT INTEGER d=0"})
           + table(QStringLiteral("t_op_code"),
                   {"ID INTEGER nn pk1", "EVENTID CHAR(50)", "EVENTVALUE TEXT", "EVENTTS CHAR(20)", "USERID CHAR(50)"});
}

// An upgraded file's SENTENCEID carries the default the ALTER needs; a new file's does not.
QSet<QString> schemaV9Upgraded()
{
    QSet<QString> s = schemaV9();
    // The text must match the entry made by table() exactly. If it did not, nothing would be
    // removed, and the set would hold both forms of the column.
    s.remove(QStringLiteral("t_sentence.SENTENCEID CHAR(50) 1  0"));
    s.insert(QStringLiteral("t_sentence.SENTENCEID CHAR(50) 1 '' 0"));
    return s;
}

// The schema of an older version, built the way that version's program built it.
QStringList fixture(int version)
{
    // The list starts as version 1, rows included, so the later ALTER statements work on existing
    // data. The conditions below add up: version 4 gets the steps of 2, 3 and 4. Nothing is added
    // beyond 8.
    QStringList sql{
        "CREATE TABLE t_record (ID CHAR(50) PRIMARY KEY NOT NULL, TITLE TEXT, SUBTITLE TEXT, CREATETIME CHAR(20), "
        "FILEPATHMIC TEXT, FILEPATHSPEAKER TEXT, FILESIZEMIC INTEGER DEFAULT 0, FILESIZESPEAKER INTEGER DEFAULT 0, "
        "FILEPATH TEXT, FILESIZE INTEGER DEFAULT 0, FILEPATHMP3 TEXT, FILESIZEMP3 INTEGER DEFAULT 0, "
        "DURATION INTEGER DEFAULT 0, ADDRESS TEXT, MOBILE CHAR(20), LANGUAGE CHAR(20), MORELANGUAGE TEXT, "
        "HEADSETMODEL CHAR(20), UPLOADSTATE INTEGER DEFAULT 0, RECORDTYPE INTEGER DEFAULT 0, "
        "CALLTYPE INTEGER DEFAULT 0, HASROLESEPARATION INTEGER DEFAULT 0, ROLESIZE INTEGER DEFAULT 0, "
        "ONLYRECORD INTEGER DEFAULT 0, CATEGORYID CHAR(20), UPDATETIME CHAR(20), UPDATETIMELOCAL CHAR(20), "
        "BUSINESS CHAR(20), REMOTEID TEXT, OSSID TEXT, IMGOSSID TEXT, FILEURL TEXT, IMGURL TEXT, USERID TEXT, "
        "LOCALUPLOADSTATE INTEGER DEFAULT 0, DELETE_FLAG INTEGER DEFAULT 0, TRANSFER_COUNT INTEGER DEFAULT 0)",
        "CREATE TABLE t_sentence (ID CHAR(50) PRIMARY KEY NOT NULL, RECORDID CHAR(50) NOT NULL, "
        "PARAGRAPHID CHAR(50), CONTENT TEXT, STARTTIME CHAR(20), ENDTIME CHAR(20), ROLEID CHAR(20), ROLENAME TEXT, "
        "WP CHAR(20), SUMMARY INTEGER DEFAULT 0, SOURCE CHAR(20), SESSIONID TEXT, SRCLANGUAGE TEXT, "
        "TARLANGUAGE TEXT, TRANSLATION TEXT, MARKLIST TEXT)",
        "CREATE TABLE t_record_category (CATEGORY_ID CHAR(50) PRIMARY KEY NOT NULL, CATEGORY_NAME CHAR(50), "
        "CREATE_TIME CHAR(20), COUNT CHAR(20), USERID CHAR(50))",
        "INSERT INTO t_record (ID, TITLE, USERID) VALUES ('42', 'kept', 'u1')",
        "INSERT INTO t_sentence (ID, RECORDID, CONTENT) VALUES ('17', '42', 'hello')",
        "INSERT INTO t_record_category (CATEGORY_ID, CATEGORY_NAME) VALUES ('c1', 'work')"};
    if (version >= 2)
        sql << "ALTER TABLE t_record ADD COLUMN ENDTIME CHAR(20)" << "ALTER TABLE t_record ADD COLUMN TARLANGUAGE CHAR(20)";
    if (version >= 3)
        sql << "ALTER TABLE t_record ADD COLUMN HAS_SUMMARY INTEGER DEFAULT 0";
    if (version >= 4)
        sql << "ALTER TABLE t_record ADD COLUMN RECYCLE_FLAG INTEGER DEFAULT 0"
            << "ALTER TABLE t_record ADD COLUMN DELETE_TIME CHAR(20)" << "ALTER TABLE t_record ADD COLUMN REMAIN_TIME CHAR(20)";
    if (version >= 5)
        sql << "CREATE TABLE t_record_todo (RECORDREMOTEID CHAR(50), ID CHAR(50), PID CHAR(50), TEXT TEXT, "
               "CHECKED INTEGER DEFAULT 0, SORT INTEGER DEFAULT 0, PRIMARY KEY (RECORDREMOTEID, ID))"
            << "ALTER TABLE t_record ADD COLUMN SUMMARY TEXT";
    if (version >= 6)
        sql << "ALTER TABLE t_record_category ADD COLUMN SORT INTEGER DEFAULT 0";
    if (version >= 7)
        sql << "CREATE TABLE t_op_code (ID INTEGER PRIMARY KEY NOT NULL, EVENTID CHAR(50), EVENTVALUE TEXT, "
               "EVENTTS CHAR(20), USERID CHAR(50))";
    // The order matters. Row '17' first gets SENTENCEID '17' and then ID '42_17'. Rewriting ID
    // first would join '42_' with the empty default, and the old id would be lost.
    if (version >= 8)
        sql << "ALTER TABLE t_sentence ADD COLUMN SENTENCEID CHAR(50) NOT NULL DEFAULT ''"
            << "UPDATE t_sentence SET SENTENCEID = ID" << "UPDATE t_sentence SET ID = RECORDID || '_' || SENTENCEID";
    return sql;
}

void createFile()
{
    // Opening for writing leaves an empty file, which SQLite accepts as a database without tables.
    // Its presence is what sets the upgrade tests apart from those for a new file. A failing
    // QVERIFY here leaves only this helper, not the calling test.
    QFile file(databaseFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestDbmanager : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before every row and cleanup() after it, even when the row failed. The
    // stored version is not reset, so a test that depends on it sets it itself.
    void init() { removeDatabase(); }
    void cleanup() { removeDatabase(); }

    void newFileGetsCurrentSchema()
    {
        // A leftover version without a file must not start an upgrade from 3: the new file gets
        // the full schema, and the entry becomes 9.
        setStoredVersion(QStringLiteral("3"));
        Dbmanager manager;
        QVERIFY(manager.init());
        QCOMPARE(schema(), schemaV9());
        QCOMPARE(storedVersion(), QStringLiteral("9"));
        manager.uninit();
        QVERIFY(QFile::exists(databaseFile()));
        // An empty log shows that its content has moved into the main file. QFileInfo also reports
        // 0 for a missing file, so a deleted log passes too.
        QCOMPARE(QFileInfo(databaseFile() + QStringLiteral("-wal")).size(), qint64(0));
    }

    void oldVersionsUpgrade_data()
    {
        QTest::addColumn<int>("version");
        for (int v = 1; v <= 8; ++v)
            QTest::addRow("v%d", v) << v;
    }
    void oldVersionsUpgrade()
    {
        QFETCH(int, version);
        // The file must exist before the manager starts, and the version is set last, so init()
        // meets a complete old installation.
        createFile();
        QVERIFY(run(fixture(version)));
        setStoredVersion(QString::number(version));
        {
            Dbmanager manager;
            QVERIFY(manager.init());
            // This form also fits the version 8 row, since its fixture adds SENTENCEID by ALTER as
            // well.
            QCOMPARE(schema(), schemaV9Upgraded());
            QCOMPARE(storedVersion(), QStringLiteral("9"));
            const QList<RowMap> sentences = rows(QStringLiteral("SELECT ID, SENTENCEID, CONTENT FROM t_sentence"));
            QCOMPARE(sentences.size(), 1);
            // Versions 1 to 7 get this key from the upgrade, while version 8 brings it along and
            // must not have it prefixed again.
            QCOMPARE(sentences[0].value(QStringLiteral("ID")), QStringLiteral("42_17"));
            QCOMPARE(sentences[0].value(QStringLiteral("SENTENCEID")), QStringLiteral("17"));
            // value(0) on an empty list gives an empty map, so a lost row ends in a failed
            // comparison instead of a crash.
            QCOMPARE(rows(QStringLiteral("SELECT TITLE FROM t_record WHERE ID = '42'")).value(0).value(QStringLiteral("TITLE")),
                     QStringLiteral("kept"));
            QCOMPARE(rows(QStringLiteral("SELECT SORT FROM t_record_category")).value(0).value(QStringLiteral("SORT")),
                     QStringLiteral("0"));
        }

        // The settings entry lost: every step runs again and changes nothing.
        setStoredVersion(QStringLiteral("0"));
        Dbmanager again;
        QVERIFY(again.init());
        QCOMPARE(schema(), schemaV9Upgraded());
        // A rewrite that did not notice the earlier one would turn the key into "42_42_17".
        QCOMPARE(rows(QStringLiteral("SELECT ID, SENTENCEID FROM t_sentence")).value(0),
                 (RowMap{{QStringLiteral("ID"), QStringLiteral("42_17")}, {QStringLiteral("SENTENCEID"), QStringLiteral("17")}}));
        QCOMPARE(storedVersion(), QStringLiteral("9"));
    }

    void sentenceIdUpgradeEndsInVersion8Form_data()
    {
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<int>("runs");
        const QString alter = QStringLiteral("ALTER TABLE t_sentence ADD COLUMN SENTENCEID CHAR(50) NOT NULL DEFAULT ''");
        const QString copy = QStringLiteral("UPDATE t_sentence SET SENTENCEID = ID");
        QTest::newRow("first run on a version 7 file") << QStringList{} << 1;
        // The second pass finds SENTENCEID filled and the keys already rewritten, although no
        // version is stored.
        QTest::newRow("rerun after a lost version entry") << QStringList{} << 2;
        // In this state SENTENCEID exists but is empty in each row.
        QTest::newRow("step stopped after its ALTER") << QStringList{alter} << 1;
        // In this state SENTENCEID equals ID in each row, and the keys still have their old form.
        QTest::newRow("step stopped after its copy") << QStringList{alter, copy} << 1;
    }
    void sentenceIdUpgradeEndsInVersion8Form()
    {
        QFETCH(QStringList, state);
        QFETCH(int, runs);
        createFile();
        // An older program made ids that already look like "<record>_<n>"; "5" comes
        // first, so its new key "42_5" meets the old key of a row still to be rewritten.
        QVERIFY(run(fixture(7)
                    + QStringList{"INSERT INTO t_sentence (ID, RECORDID, CONTENT) VALUES ('5', '42', 'plain')",
                                  "INSERT INTO t_sentence (ID, RECORDID, CONTENT) VALUES ('42_5', '42', 'old style')"}
                    + state));
        for (int i = 0; i < runs; ++i) {
            // The first pass starts from version 7; a later one has an empty entry, as if the
            // settings had been lost. The manager is local to the loop body, so each pass starts
            // with a new one.
            setStoredVersion(i == 0 ? QStringLiteral("7") : QString());
            Dbmanager manager;
            QVERIFY(manager.init());
            QCOMPARE(storedVersion(), QStringLiteral("9"));
        }
        const QList<RowMap> sentences =
            rows(QStringLiteral("SELECT ID, SENTENCEID, RECORDID FROM t_sentence ORDER BY ID"));
        const auto row = [](const char *id, const char *sentenceId) {
            return RowMap{{QStringLiteral("ID"), QLatin1String(id)},
                          {QStringLiteral("SENTENCEID"), QLatin1String(sentenceId)},
                          {QStringLiteral("RECORDID"), QStringLiteral("42")}};
        };
        // "5" becomes "42_5", and the old "42_5" becomes "42_42_5". SQLite checks uniqueness row
        // by row during an UPDATE, so one plain statement could collide on "42_5". The order is
        // that of text: the fourth characters are 1, 4 and 5.
        QCOMPARE(sentences, (QList<RowMap>{row("42_17", "17"), row("42_42_5", "42_5"), row("42_5", "5")}));

        // The next save of an upgraded sentence finds its row instead of adding one.
        SentenceEntity edited;
        // The entity carries the rewritten key together with the original sentence id, just as the
        // upgraded row does. With a different key, the count below would be 4.
        edited.ID = QStringLiteral("42_42_5");
        edited.SENTENCEID = QStringLiteral("42_5");
        edited.RECORDID = QStringLiteral("42");
        edited.CONTENT = QStringLiteral("edited");
        Dbmanager manager;
        QVERIFY(manager.sentenceDAO(QStringLiteral("main"), false).save(edited));
        QCOMPARE(rows(QStringLiteral("SELECT COUNT(*) AS N FROM t_sentence")).value(0).value(QStringLiteral("N")),
                 QStringLiteral("3"));
    }

    void lookupIndexesExist_data()
    {
        QTest::addColumn<int>("version");
        // Version 0 stands for no file at all; the setup below is skipped, and init() creates the
        // database.
        QTest::newRow("new file") << 0;
        QTest::newRow("version 7 file") << 7;
        QTest::newRow("version 9 file without indexes") << 9;
    }
    void lookupIndexesExist()
    {
        QFETCH(int, version);
        if (version > 0) {
            createFile();
            // fixture() ends at version 8, so the version 9 layout is that plus the one column
            // added below. As 9 is already current, its indexes have to be created apart from the
            // upgrade steps.
            QStringList sql = fixture(qMin(version, 8));
            if (version == 9)
                sql << QStringLiteral("ALTER TABLE t_record ADD COLUMN TRANSOSSID TEXT");
            QVERIFY(run(sql));
            setStoredVersion(QString::number(version));
        }
        Dbmanager manager;
        QVERIFY(manager.init());
        // SQLite describes its access path in the "detail" column. Without a usable index, the
        // text would speak of a scan and name no index.
        const QString plan = QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM %1 WHERE %2 = '42'");
        QVERIFY(rows(plan.arg(QStringLiteral("t_sentence"), QStringLiteral("RECORDID"))).value(0).value(QStringLiteral("detail"))
                    .contains(QStringLiteral("USING INDEX idx_t_sentence_recordid")));
        QVERIFY(rows(plan.arg(QStringLiteral("t_record"), QStringLiteral("REMOTEID"))).value(0).value(QStringLiteral("detail"))
                    .contains(QStringLiteral("USING INDEX idx_t_record_remoteid")));
        // A page of the record list reads its rows in order instead of sorting every record.
        const QString page = QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM t_record WHERE USERID = 'u1' AND "
                                            "DELETE_FLAG = 0 AND RECYCLE_FLAG = 0 ORDER BY CREATETIME DESC LIMIT 25");
        QVERIFY(rows(page).value(0).value(QStringLiteral("detail")).contains(QStringLiteral("USING INDEX idx_t_record_list")));
        // Tables and columns stay as they are.
        QCOMPARE(schema(), version == 0 ? schemaV9() : schemaV9Upgraded());
        // The indexes exist by now, so this second init() has to cope with finding them.
        Dbmanager again;
        QVERIFY(again.init());
    }

    void currentOrNewerVersionRunsNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("logText");
        // The message ends with the stored version followed directly by the program's own: 9 and 9
        // give "99", and 12 and 9 give "129" below.
        QTest::newRow("nine") << "9" << "db version no change99";
        QTest::newRow("twelve") << "12" << "db version no change129";
    }
    void currentOrNewerVersionRunsNothing()
    {
        QFETCH(QString, stored);
        QFETCH(QString, logText);
        // A v7 layout: if a step ran, the sentence key would be rewritten.
        createFile();
        QVERIFY(run(fixture(7)));
        setStoredVersion(stored);
        // The capture has to exist before init(), because the message is logged during that call.
        LogCapture log;
        Dbmanager manager;
        QVERIFY(manager.init());
        QVERIFY(log.contains(logText));
        // A newer entry is left alone: 12 is not lowered to 9.
        QCOMPARE(storedVersion(), stored);
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM t_sentence")).value(0).value(QStringLiteral("ID")),
                 QStringLiteral("17"));
    }

    void fileWithoutTablesIsRepaired()
    {
        createFile();
        setStoredVersion(QStringLiteral("1"));
        Dbmanager manager;
        QVERIFY(manager.init());
        // The expected form is that of a new file, without the default on SENTENCEID. The tables
        // therefore have to come from the current definitions and not from replayed ALTER steps.
        QCOMPARE(schema(), schemaV9());
        QCOMPARE(storedVersion(), QStringLiteral("9"));
    }

    void failedStepKeepsOldVersion()
    {
        // A v5 file that lost its category table: the 5->6 step cannot succeed.
        createFile();
        QVERIFY(run(fixture(5)));
        QVERIFY(run({QStringLiteral("DROP TABLE t_record_category")}));
        setStoredVersion(QStringLiteral("5"));
        LogCapture log;
        Dbmanager manager;
        // init() still succeeds: a failed upgrade step does not stop the program from opening its
        // database.
        QVERIFY(manager.init());
        QVERIFY(log.contains(QStringLiteral("SORT fail")));
        // Keeping 5 means that the next start begins again at the step that failed.
        QCOMPARE(storedVersion(), QStringLiteral("5"));
        // Later steps did not run either.
        QVERIFY(rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 't_op_code'")).isEmpty());
    }

    void exitCheckpointsTheOpenConnection()
    {
        const QString root = TestEnvironment::freshFolder(QStringLiteral("exit"));
        QProcess child;
        // The behaviour under test happens while a process ends, so it needs a process of its own.
        // The data root is passed along and looked into after the child is gone.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exit-child"), root});
        QVERIFY(child.waitForFinished(30000));
        const QString out = QString::fromUtf8(child.readAllStandardError());
        // Exit code 2 means that init() failed in the child and 3 that the insert failed; the
        // captured output is shown in either case.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out));

        // Opened once at start-up, then checkpointed and closed as the same connection.
        QCOMPARE(out.count(QStringLiteral("\"openSql main\"")), 1);
        const int exitStart = out.indexOf(QStringLiteral("exit child returns"));
        QVERIFY(exitStart > 0);
        // Drops all output before the marker, so that opening messages from start-up cannot
        // satisfy the checks below.
        const QString exitLines = out.mid(exitStart);
        const int reused = exitLines.indexOf(QStringLiteral("\"opened main\""));
        const int closed = exitLines.indexOf(QStringLiteral("\"closeSql main\""));
        const int done = exitLines.indexOf(QStringLiteral("\"db close succ\""));
        // indexOf() gives -1 for a missing line. As the first position must be above 0 and the
        // others must rise from it, this one condition also proves that all three lines exist.
        QVERIFY2(reused > 0 && reused < closed && closed < done, qPrintable(exitLines));
        // Qt prints a warning with this name when a connection is removed while something still
        // uses it.
        QVERIFY(!exitLines.contains(QStringLiteral("removeDatabase")));

        const QString file = root + QStringLiteral("/db/vorxdb.db");
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")) || QFileInfo(file + QStringLiteral("-wal")).size() == 0);
        {
            // The inner block destroys the query and the database object before removeDatabase()
            // runs; a remaining copy would make Qt warn that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exit-check"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            // A QSqlQuery built with a statement executes it at once, so next() can follow
            // directly.
            QSqlQuery query(QStringLiteral("SELECT ID FROM t_record"), db);
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("kept"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("exit-check"));
    }

    void releaseConnLeavesMainOpen()
    {
        Dbmanager manager;
        QVERIFY(manager.init());
        QString workerResult;
        QThread *worker = QThread::create([&] {
            // Qt allows a connection to be used only in the thread that created it, so the worker
            // opens one under its own name and also releases it there.
            const QString name = QStringLiteral("worker");
            manager.recordDAO(name, false).insert([] {
                RecordEntity r;
                r.ID = QStringLiteral("w1");
                return r;
            }());
            manager.releaseConn(name);
            // The result leaves the thread as text and is compared in the test's own thread,
            // because a failing QCOMPARE in the lambda would merely return from the lambda.
            workerResult = QSqlDatabase::contains(name) ? QStringLiteral("still registered") : QStringLiteral("released");
        });
        worker->start();
        // The wait has to come before workerResult is read and the thread object deleted; the
        // lambda also refers to local variables of this function.
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(workerResult, QStringLiteral("released"));
        QVERIFY(QSqlDatabase::contains(QStringLiteral("main")));
        // The row written over the worker's connection is visible through "main", so it was
        // committed and the main connection still works.
        QCOMPARE(manager.recordDAO(QStringLiteral("main"), false).load(QStringLiteral("w1")).ID, QStringLiteral("w1"));
    }
};

// The program's exit path: the shared manager in use when the application object goes.
static int exitChild(int argc, char *argv[])
{
    // The application object is local, so it is destroyed as this function returns, with the
    // shared manager still in use.
    QCoreApplication app(argc, argv);
    // The data root is set before the first use of the shared manager, so that its file lands in
    // the folder the parent inspects. main() has already made sure that argv[2] exists.
    SystemConfig::setDataRootForTests(QString::fromLocal8Bit(argv[2]));
    if (!Dbmanager::instance()->init())
        return 2;
    RecordEntity record;
    record.ID = QStringLiteral("kept");
    if (!Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).insert(record))
        return 3;
    // The parent looks for this marker. It is the last statement before the return, so what is
    // logged after it belongs to the exit itself.
    qDebug("exit child returns");
    return 0;
}

int main(int argc, char *argv[])
{
    // The child branch comes before the QApplication is built, because exitChild() creates its own
    // application object and a process may hold only one.
    if (argc > 2 && std::strcmp(argv[1], "--exit-child") == 0) {
        TestEnvironment::prepareProcess();
        return exitChild(argc, argv);
    }
    // The process settings come before the application object and the application settings after
    // it.
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::prepareApplication();
    TestDbmanager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));
}
#include "tst_dbmanager.moc"
