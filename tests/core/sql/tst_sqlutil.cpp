/*
 * Exercises SqlUtil, which runs SQLite statements over named QSqlDatabase connections, against a
 * real database file below SystemConfig::dbPath(). SqlUtil objects with the same name share one
 * connection, so a case uses a second name when it wants an independent view of the data, and a
 * temporary table when it wants to know whether a connection is still the same one. The slots
 * build on each other: the first needs the database file missing, the next creates it with the
 * t_item table that later cases fill and clear, and the last closes the main connection. Log lines
 * and error texts are checked along with the results.
 */
#include "core/paths/SystemConfig.h"
#include "core/sql/SqlUtil.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QSqlDatabase>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace {

QString databaseFile()
{
    return SystemConfig::dbPath() + QStringLiteral("vorxdb.db");
}

// The decimal form in which SqlUtil appends the thread id to its error texts, so tests can compare
// the ending exactly.
QString threadIdText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

// The single value of a one-row, one-column result.
QString scalar(SqlUtil &sql, const QString &statement, const QVariantList &values = QVariantList())
{
    SqlUtil::Rows rows;
    // Anything but one row with one column gives the marker text, which then shows up in the
    // QCOMPARE output instead of an access to an empty list.
    if (!sql.queryExec(statement, rows, values) || rows.size() != 1 || rows.first().size() != 1)
        return QStringLiteral("<no single value>");
    // Takes the value by position, since the column name can be an expression such as COUNT(*).
    return rows.first().cbegin().value();
}

} // namespace

// The first case needs the database file to be missing still.
class TestSqlUtil : public QObject
{
    Q_OBJECT
private slots:
    void openFailureIsLoggedAndStatementsFail()
    {
        const QString folder = SystemConfig::dbPath();
        // SQLite creates a missing file but not a missing folder, so removing the folder makes the
        // open fail.
        QVERIFY(QDir(folder).removeRecursively());
        LogCapture log;
        // Constructing the object reports nothing; the failed open shows in the result of the
        // first statement.
        SqlUtil sql(QStringLiteral("unopenable"));
        QVERIFY(!sql.exec(QStringLiteral("SELECT 1")));
        QVERIFY(log.contains(QStringLiteral("db open errtype=")));
        // The error text has a fixed frame: the statement, " err=", the driver's message, then "
        // threadid=" and the number.
        QVERIFY(sql.lastError().startsWith(QStringLiteral("SELECT 1 err=")));
        QVERIFY(sql.lastError().endsWith(QStringLiteral(" threadid=") + threadIdText()));
        // Closing succeeds although the connection never opened, and it takes the name out of Qt's
        // registry.
        QVERIFY(sql.closeSql());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("unopenable")));
        // Puts the folder back for all the cases that follow.
        QVERIFY(QDir().mkpath(folder));
    }

    void createDBFile()
    {
        const QString file = databaseFile();
        // Three results are told apart in this case: 1 when the file was created, 0 when it
        // already existed, -1 when it could not be created.
        QCOMPARE(SqlUtil::createDBFile(file), 1);
        QVERIFY(QFileInfo::exists(file));
        // The new file has no content yet; SQLite accepts an empty file as an empty database.
        QCOMPARE(QFileInfo(file).size(), 0);

        SqlUtil sql;
        QVERIFY(sql.exec(QStringLiteral("CREATE TABLE t_item (ID INTEGER PRIMARY KEY, NAME TEXT, N INTEGER)")));
        const qint64 size = QFileInfo(file).size();
        QCOMPARE(SqlUtil::createDBFile(file), 0);
        // An existing database is left as it was: the same size, and the table can still be read.
        QCOMPARE(QFileInfo(file).size(), size);
        QVERIFY(sql.exec(QStringLiteral("SELECT * FROM t_item")));

        // The folder in this path does not exist, and createDBFile does not make it.
        QCOMPARE(SqlUtil::createDBFile(SystemConfig::dbPath() + QStringLiteral("missing/vorxdb.db")), -1);
    }

    void emptyNameIsMain()
    {
        // The braces matter: with round brackets this line would declare a function taking a
        // function, not an object.
        SqlUtil sql{QString()};
        QCOMPARE(sql.database().connectionName(), QStringLiteral("main"));
        // Both paths are cleaned first, so a doubled or differing separator does not count as a
        // difference.
        QCOMPARE(QDir::cleanPath(sql.database().databaseName()), QDir::cleanPath(databaseFile()));
    }

    void pragmas_data()
    {
        QTest::addColumn<QString>("pragma");
        QTest::addColumn<QString>("expected");
        // WAL mode is what the checkpoint cases and the read during an open transaction further
        // down rely on.
        QTest::newRow("journal_mode") << QStringLiteral("journal_mode") << QStringLiteral("wal");
        QTest::newRow("synchronous") << QStringLiteral("synchronous") << QStringLiteral("1");
        QTest::newRow("temp_store") << QStringLiteral("temp_store") << QStringLiteral("2");
        // A negative cache size is counted in KiB rather than pages, so this is about 2 MB
        // whatever the page size.
        QTest::newRow("cache_size") << QStringLiteral("cache_size") << QStringLiteral("-2000");
        QTest::newRow("wal_autocheckpoint") << QStringLiteral("wal_autocheckpoint") << QStringLiteral("300");
    }
    void pragmas()
    {
        QFETCH(QString, pragma);
        QFETCH(QString, expected);
        SqlUtil sql(QStringLiteral("pragmas"));
        QCOMPARE(scalar(sql, QStringLiteral("PRAGMA ") + pragma), expected);

        // A connection closed and opened again is tuned again.
        QVERIFY(sql.exec(QStringLiteral("PRAGMA cache_size = 7")));
        QVERIFY(sql.exec(QStringLiteral("PRAGMA synchronous = FULL")));
        SqlUtil other(QStringLiteral("pragmas"));
        // Closed through another object of the same name, so sql has to notice at its next
        // statement that it needs to open again.
        QVERIFY(other.closeSql());
        QCOMPARE(scalar(sql, QStringLiteral("PRAGMA ") + pragma), expected);
        QVERIFY(sql.closeSql());
    }

    void sameNameSharesOneConnection()
    {
        SqlUtil first(QStringLiteral("shared"));
        SqlUtil second(QStringLiteral("shared"));
        // A temporary table exists only inside the connection that made it.
        QVERIFY(first.exec(QStringLiteral("CREATE TEMP TABLE scratch (X TEXT)")));
        // This insert can work only if second runs on the very connection that created the table.
        QVERIFY(second.exec(QStringLiteral("INSERT INTO scratch (X) VALUES (?)"), {QStringLiteral("a")}));
        QCOMPARE(scalar(first, QStringLiteral("SELECT X FROM scratch")), QStringLiteral("a"));

        QVERIFY(first.closeSql());
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("shared")));
        // The statement fails but still opens a new connection under the old name, as the next
        // line shows; the temporary table went with the previous one.
        QVERIFY(!second.exec(QStringLiteral("SELECT X FROM scratch")));
        QVERIFY(QSqlDatabase::contains(QStringLiteral("shared")));
        QVERIFY(second.lastError().contains(QStringLiteral("no such table")));
        QVERIFY(second.closeSql());
    }

    void valuesAreStoredVerbatim_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quote") << QStringLiteral("it's") << QStringLiteral("it's");
        // If the value were pasted into the statement, the quote would end the string and the rest
        // would drop the table.
        QTest::newRow("injection") << QStringLiteral("x'); DROP TABLE t_item; --")
                                   << QStringLiteral("x'); DROP TABLE t_item; --");
        QTest::newRow("double quotes and semicolons") << QStringLiteral("\"a\";\"b\";") << QStringLiteral("\"a\";\"b\";");
        QTest::newRow("placeholder text") << QStringLiteral("? :name ?1") << QStringLiteral("? :name ?1");
        // The length is passed explicitly because the text contains NUL characters: four units, a,
        // NUL, b, NUL, of which "ab" remains.
        QTest::newRow("nul removed") << QString::fromUtf16(u"a\0b\0", 4) << QStringLiteral("ab");
        QTest::newRow("chinese") << QString::fromUtf8("会议记录") << QString::fromUtf8("会议记录");
        QTest::newRow("nul after chinese removed") << QString::fromUtf16(u"a会\0议\0", 5) << QString::fromUtf8("a会议");
        // A null QString has to arrive as '' and not as SQL NULL; the typeof check in the test
        // tells the two apart.
        QTest::newRow("unset text is the empty text") << QString() << QStringLiteral("");
    }
    void valuesAreStoredVerbatim()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        SqlUtil sql;
        // All rows of the data table use ID 1, so the previous one has to go first.
        QVERIFY(sql.remove(QStringLiteral("t_item")));
        QVERIFY(sql.insert(QStringLiteral("t_item"), {{QStringLiteral("ID"), QStringLiteral("1")},
                                                      {QStringLiteral("NAME"), value}}));
        SqlUtil::Rows rows;
        // Searches for the cleaned form, which finds the row only if exactly that text was stored.
        QVERIFY(sql.select(QStringLiteral("t_item"), rows, QStringLiteral("where NAME = ?"), {expected}));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("NAME")), expected);
        QCOMPARE(scalar(sql, QStringLiteral("SELECT typeof(NAME) FROM t_item")), QStringLiteral("text"));

        // Doubling the value puts NULs in the middle as well and shows that update cleans like
        // insert: a, NUL, b, NUL written twice becomes "abab".
        QVERIFY(sql.update(QStringLiteral("t_item"), {{QStringLiteral("NAME"), value + value}},
                           QStringLiteral("where ID = ?"), {1}));
        QCOMPARE(scalar(sql, QStringLiteral("SELECT NAME FROM t_item WHERE ID = ?"), {1}), expected + expected);
        // The table still exists, so no value was executed as SQL.
        QCOMPARE(scalar(sql, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 't_item'")),
                 QStringLiteral("1"));
    }

    void selectGivesText()
    {
        SqlUtil sql;
        QVERIFY(sql.remove(QStringLiteral("t_item")));
        // The null variant for NAME has to come back as empty text, not as a missing column.
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO t_item (ID, NAME, N) VALUES (?, ?, ?)"),
                         {7, QVariant(QVariant::String), 42}));
        QVERIFY(sql.insert(QStringLiteral("t_item"), {{QStringLiteral("ID"), QStringLiteral("8")},
                                                      {QStringLiteral("NAME"), QStringLiteral("b")},
                                                      {QStringLiteral("N"), QStringLiteral("-3")}}));
        // Starts with a leftover row, which select must replace rather than append to.
        SqlUtil::Rows rows{{{QStringLiteral("stale"), QStringLiteral("row")}}};
        QVERIFY(sql.select(QStringLiteral("t_item"), rows, QStringLiteral("ORDER BY ID")));
        QCOMPARE(rows.size(), 2);
        const SqlUtil::Row expected7{{QStringLiteral("ID"), QStringLiteral("7")},
                                     {QStringLiteral("NAME"), QString()},
                                     {QStringLiteral("N"), QStringLiteral("42")}};
        const SqlUtil::Row expected8{{QStringLiteral("ID"), QStringLiteral("8")},
                                     {QStringLiteral("NAME"), QStringLiteral("b")},
                                     {QStringLiteral("N"), QStringLiteral("-3")}};
        QCOMPARE(rows.at(0), expected7);
        QCOMPARE(rows.at(1), expected8);
        QVERIFY(rows.at(0).value(QStringLiteral("NAME")).isEmpty());

        // The same rows through a reader: the result's column names and each row's values
        // in that order.
        QList<QStringList> read;
        QStringList names;
        // values points to as many strings as there are columns, in the same order. The reader
        // copies them while it runs and keeps no pointer to them.
        const SqlUtil::RowReader reader = [&](const QStringList &columns, const QString *values) {
            names = columns;
            QStringList row;
            for (int i = 0; i < columns.size(); ++i)
                row << values[i];
            read << row;
        };
        QVERIFY(sql.select(QStringLiteral("t_item"), reader, QStringLiteral("ORDER BY ID")));
        QCOMPARE(read.size(), 2);
        for (int r = 0; r < 2; ++r) {
            const SqlUtil::Row &expected = r == 0 ? expected7 : expected8;
            QCOMPARE(read.at(r).size(), expected.size());
            // A Row is looked up by name, while the reader delivers by position, so names is what
            // links the two.
            for (int i = 0; i < names.size(); ++i)
                QCOMPARE(read.at(r).at(i), expected.value(names.at(i)));
        }
        // A failing statement is reported through the return value with a reader too.
        QVERIFY(!sql.select(QStringLiteral("t_missing"), reader));
    }

    void unsetTextConditionMatchesEmptyText()
    {
        SqlUtil sql;
        QVERIFY(sql.remove(QStringLiteral("t_item")));
        QVERIFY(sql.insert(QStringLiteral("t_item"), {{QStringLiteral("ID"), QStringLiteral("1")},
                                                      {QStringLiteral("NAME"), QString()}}));
        SqlUtil::Rows rows;
        // In SQL, NAME = NULL is never true. The row is found only because the unset text is bound
        // as the empty text, the same form insert stored.
        QVERIFY(sql.select(QStringLiteral("t_item"), rows, QStringLiteral("where NAME = ?"), {QString()}));
        QCOMPARE(rows.size(), 1);
        // Update and remove take their condition values by the same rule, so each of them has to
        // hit the row as well.
        QVERIFY(sql.update(QStringLiteral("t_item"), {{QStringLiteral("N"), QStringLiteral("5")}},
                           QStringLiteral("where NAME = ?"), {QString()}));
        QCOMPARE(scalar(sql, QStringLiteral("SELECT N FROM t_item")), QStringLiteral("5"));
        QVERIFY(sql.remove(QStringLiteral("t_item"), QStringLiteral("where NAME = ?"), {QString()}));
        QCOMPARE(scalar(sql, QStringLiteral("SELECT COUNT(*) FROM t_item")), QStringLiteral("0"));
    }

    void removeWithAndWithoutCondition()
    {
        SqlUtil sql;
        QVERIFY(sql.remove(QStringLiteral("t_item")));
        for (int id = 1; id <= 3; ++id)
            QVERIFY(sql.exec(QStringLiteral("INSERT INTO t_item (ID) VALUES (?)"), {id}));
        QVERIFY(sql.remove(QStringLiteral("t_item"), QStringLiteral("where ID = ?"), {2}));
        // Only the row with ID 2 went; the list shows at once which ones remain.
        QCOMPARE(scalar(sql, QStringLiteral("SELECT group_concat(ID) FROM t_item")), QStringLiteral("1,3"));
        // Without a condition the whole table is emptied, which other cases use as their starting
        // point.
        QVERIFY(sql.remove(QStringLiteral("t_item")));
        QCOMPARE(scalar(sql, QStringLiteral("SELECT COUNT(*) FROM t_item")), QStringLiteral("0"));
    }

    void emptyColumnMaps()
    {
        SqlUtil sql;
        LogCapture log;
        // An insert without columns is refused before any SQL is built: nothing is logged and no
        // error text is set.
        QVERIFY(!sql.insert(QStringLiteral("t_item"), {}));
        QVERIFY(!log.contains(QStringLiteral("INSERT")));
        QVERIFY(sql.lastError().isEmpty());
        // An update without columns behaves differently. The statement is put together and sent,
        // with two spaces where the assignments would be, and SQLite rejects it.
        QVERIFY(!sql.update(QStringLiteral("t_item"), {}, QStringLiteral("where ID = ?"), {1}));
        QVERIFY(sql.lastError().startsWith(QStringLiteral("UPDATE t_item SET  where ID = ? err=")));
    }

    void failureText()
    {
        SqlUtil sql;
        LogCapture log;
        // The leftover row has to be gone after the failure, so a caller who ignores the result
        // does not read old data.
        SqlUtil::Rows rows{{{QStringLiteral("stale"), QStringLiteral("row")}}};
        QVERIFY(!sql.queryExec(QStringLiteral("SELECT * FROM t_missing WHERE ID = ?"), rows, {1}));
        QVERIFY(rows.isEmpty());
        const QString error = sql.lastError();
        const QString prefix = QStringLiteral("SELECT * FROM t_missing WHERE ID = ? err=");
        const QString suffix = QStringLiteral(" threadid=") + threadIdText();
        QVERIFY2(error.startsWith(prefix), qPrintable(error));
        QVERIFY2(error.endsWith(suffix), qPrintable(error));
        // Cuts out what lies between prefix and suffix, so the driver's wording is matched loosely
        // and the frame exactly.
        QVERIFY(error.mid(prefix.size(), error.size() - prefix.size() - suffix.size()).contains(
            QStringLiteral("no such table: t_missing")));
        // The log carries the same text that lastError() returns.
        QVERIFY(log.contains(error));

        // Only one statement at a time: a second one is refused, not run.
        QVERIFY(!sql.exec(QStringLiteral("SELECT 1; DROP TABLE t_item")));
        QCOMPARE(scalar(sql, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 't_item'")),
                 QStringLiteral("1"));
    }

    void transactions()
    {
        SqlUtil sql;
        LogCapture log;
        QVERIFY(sql.remove(QStringLiteral("t_item")));
        QVERIFY(sql.transaction());
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO t_item (ID) VALUES (1)")));
        // Undoes the insert; the count of 0 on the same connection proves it.
        QVERIFY(sql.rollback());
        QCOMPARE(scalar(sql, QStringLiteral("SELECT COUNT(*) FROM t_item")), QStringLiteral("0"));

        QVERIFY(sql.transaction());
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO t_item (ID) VALUES (2)")));
        // Another connection does not see the uncommitted row.
        SqlUtil reader(QStringLiteral("reader"));
        // In WAL mode the reader is not blocked by the open write transaction. It sees the last
        // committed state, so 0 rows now and 1 after the commit.
        QCOMPARE(scalar(reader, QStringLiteral("SELECT COUNT(*) FROM t_item")), QStringLiteral("0"));
        QVERIFY(sql.commit());
        QCOMPARE(scalar(reader, QStringLiteral("SELECT COUNT(*) FROM t_item")), QStringLiteral("1"));
        QVERIFY(reader.closeSql());
        // Each log line names the connection, so transactions on different connections can be told
        // apart.
        for (const char *line : {"transaction: main", "rollback: main", "commit: main"})
            QVERIFY2(log.contains(QLatin1String(line)), line);
    }

    void connectionPerThread()
    {
        constexpr int threadCount = 4;
        constexpr int rowsPerThread = 50;
        SqlUtil main;
        QVERIFY(main.remove(QStringLiteral("t_item")));
        std::atomic<int> failures{0};
        // Written by one worker and read after wait() has returned, so it needs no lock.
        QString mainFromWorker;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back(QThread::create([&, t] {
                // The object is created inside the thread, because Qt lets a connection be used
                // only in the thread that made it.
                SqlUtil sql(QStringLiteral("worker%1").arg(t));
                // SQLite admits one writer at a time, so the four transactions have to wait for
                // each other instead of failing.
                bool ok = sql.transaction();
                // The insert stands before && ok, so it runs even after an earlier failure, and
                // one failure is enough to keep ok false. IDs stay distinct because rowsPerThread
                // is below 1000: thread 2, row 7 gets 2007.
                for (int i = 0; i < rowsPerThread; ++i)
                    ok = sql.insert(QStringLiteral("t_item"),
                                    {{QStringLiteral("ID"), QString::number(t * 1000 + i)},
                                     {QStringLiteral("NAME"), QStringLiteral("w%1").arg(t)}})
                         && ok;
                ok = sql.commit() && ok;
                if (!ok)
                    ++failures;
                // Closed by the thread that opened it; the check after the join expects the name
                // to be gone from the registry.
                sql.closeSql();
                if (t == 0) {
                    // The GUI thread's connection is not usable here.
                    SqlUtil wrong;
                    if (!wrong.exec(QStringLiteral("SELECT 1")))
                        mainFromWorker = wrong.lastError() + QLatin1Char('|') + threadIdText();
                }
            }));
        }
        for (auto &thread : threads)
            thread->start();
        for (auto &thread : threads)
            QVERIFY(thread->wait(20000));
        QCOMPARE(failures.load(), 0);
        // 4 threads with 50 rows each make 200; fewer would mean a lost insert or a transaction
        // that did not commit.
        QCOMPARE(scalar(main, QStringLiteral("SELECT COUNT(*) FROM t_item")),
                 QString::number(threadCount * rowsPerThread));
        QCOMPARE(scalar(main, QStringLiteral("SELECT COUNT(DISTINCT NAME) FROM t_item")),
                 QString::number(threadCount));
        for (int t = 0; t < threadCount; ++t)
            QVERIFY(!QSqlDatabase::contains(QStringLiteral("worker%1").arg(t)));

        const QStringList parts = mainFromWorker.split(QLatin1Char('|'));
        // If the statement had succeeded in the worker, the text would be empty and split into one
        // part, so this also checks that it failed.
        QCOMPARE(parts.size(), 2);
        // The error has to name the thread that made the attempt, not the one that owns the
        // connection.
        QVERIFY2(parts.at(0).endsWith(QStringLiteral(" threadid=") + parts.at(1)), qPrintable(mainFromWorker));
        QVERIFY(parts.at(1) != threadIdText());
        // The refused use from the worker has not harmed the connection in its own thread.
        QVERIFY(main.exec(QStringLiteral("SELECT 1")));
    }

    void checkpointTruncatesLog()
    {
        SqlUtil sql;
        // A long row, so the log certainly has content before the checkpoint.
        QVERIFY(sql.exec(QStringLiteral("INSERT INTO t_item (NAME) VALUES (?)"), {QString(4000, QLatin1Char('x'))}));
        const QString wal = databaseFile() + QStringLiteral("-wal");
        QVERIFY(QFileInfo(wal).size() > 0);
        sql.checkpoint();
        // Size zero means the log was truncated. An ordinary checkpoint copies the pages but
        // leaves the file at its size.
        QCOMPARE(QFileInfo(wal).size(), 0);
        // The row is still readable, so its pages were moved into the database and not lost with
        // the log.
        QCOMPARE(scalar(sql, QStringLiteral("SELECT length(NAME) FROM t_item WHERE NAME LIKE 'x%'")),
                 QStringLiteral("4000"));
    }

    void reusedStatementsHoldNothing()
    {
        SqlUtil sql;
        SqlUtil other(QStringLiteral("other"));
        QVERIFY(sql.remove(QStringLiteral("t_item")));
        // Keeping one statement text throughout lets SqlUtil reuse its prepared statement, which
        // is what this case puts to the test.
        const QString count = QStringLiteral("SELECT COUNT(*) FROM t_item WHERE NAME = ?");
        const SqlUtil::Columns a{{QStringLiteral("NAME"), QStringLiteral("a")}};
        // The first run prepares the statement. If its result stayed open, the connection would
        // keep its old snapshot and miss the row inserted next through other.
        QCOMPARE(scalar(sql, count, {QStringLiteral("a")}), QStringLiteral("0"));
        // The next run of the same statement sees what another connection wrote since.
        QVERIFY(other.insert(QStringLiteral("t_item"), a));
        QCOMPARE(scalar(sql, count, {QStringLiteral("a")}), QStringLiteral("1"));
        // A statement run inside a transaction does not keep it from committing.
        QVERIFY(sql.transaction());
        QCOMPARE(scalar(sql, count, {QStringLiteral("a")}), QStringLiteral("1"));
        QVERIFY(sql.insert(QStringLiteral("t_item"), a));
        QVERIFY(sql.commit());
        QCOMPARE(scalar(other, count, {QStringLiteral("a")}), QStringLiteral("2"));
        // Nor a checkpoint.
        QVERIFY(sql.insert(QStringLiteral("t_item"), {{QStringLiteral("NAME"), QString(4000, QLatin1Char('y'))}}));
        // Leaves a used statement on the other connection too. A read still open on either one
        // could keep the checkpoint from truncating the log.
        QCOMPARE(scalar(other, count, {QStringLiteral("a")}), QStringLiteral("2"));
        sql.checkpoint();
        QCOMPARE(QFileInfo(databaseFile() + QStringLiteral("-wal")).size(), 0);

        // A wrong number of values fails as before, whatever was bound last time.
        SqlUtil::Rows rows;
        // One placeholder with no value, then with two. The value bound by an earlier run must not
        // fill the gap.
        QVERIFY(!sql.queryExec(count, rows, {}));
        QVERIFY(!sql.queryExec(count, rows, {QStringLiteral("a"), QStringLiteral("b")}));

        // A changed table: the same text returns the new column.
        QVERIFY(sql.exec(QStringLiteral("CREATE TEMP TABLE scratch (X TEXT)")));
        QVERIFY(sql.insert(QStringLiteral("scratch"), {{QStringLiteral("X"), QStringLiteral("1")}}));
        // Prepares the select while the table has one column; after the ALTER the identical text
        // has to yield two.
        QVERIFY(sql.select(QStringLiteral("scratch"), rows));
        QVERIFY(sql.exec(QStringLiteral("ALTER TABLE scratch ADD COLUMN Y TEXT")));
        QVERIFY(sql.select(QStringLiteral("scratch"), rows));
        // value(0) gives an empty row when there is none, so a failure shows as a wrong count and
        // not as an access out of range.
        QCOMPARE(rows.value(0).keys().size(), 2);

        // Closing drops the statements first, and the reopened connection prepares anew.
        LogCapture log;
        QVERIFY(sql.closeSql());
        // Qt warns with these words when a connection is removed while queries still refer to it,
        // so their absence shows that the statements went first.
        QVERIFY(!log.contains(QStringLiteral("still in use")));
        QCOMPARE(scalar(sql, count, {QStringLiteral("a")}), QStringLiteral("2"));
        // The temporary table is gone, which proves that the connection is a new one.
        QVERIFY(!sql.select(QStringLiteral("scratch"), rows));
        QVERIFY(other.closeSql());
    }

    void aConnectionGoneSinceItsLastUseIsOpenedAgain_data()
    {
        QTest::addColumn<QString>("how");
        // Three ways to lose a connection behind the back of an SqlUtil that has already used it.
        QTest::newRow("closed through another SqlUtil") << QStringLiteral("closeSql");
        QTest::newRow("closed on its handle") << QStringLiteral("close");
        QTest::newRow("removed from the registry") << QStringLiteral("remove");
    }
    void aConnectionGoneSinceItsLastUseIsOpenedAgain()
    {
        QFETCH(QString, how);
        const QString name = QStringLiteral("gone");
        SqlUtil sql(name);
        QVERIFY(sql.exec(QStringLiteral("CREATE TEMP TABLE scratch (X TEXT)")));
        QVERIFY(sql.exec(QStringLiteral("SELECT 1")));
        if (how == QLatin1String("closeSql")) {
            QVERIFY(SqlUtil(name).closeSql());
        } else if (how == QLatin1String("close")) {
            // The second argument, false, keeps Qt from opening the connection just to hand out
            // the handle.
            QSqlDatabase::database(name, false).close();
        } else {
            { QSqlDatabase::database(name, false).close(); }
            // The handle above lives in its own block because it has to be destroyed before the
            // name is removed; otherwise Qt reports the connection as still in use.
            QSqlDatabase::removeDatabase(name);
        }
        LogCapture log;
        // A new connection: the temporary table went with the old one.
        QVERIFY(!sql.exec(QStringLiteral("SELECT X FROM scratch")));
        // The complaint is about the table and not about a closed database, so the statement did
        // run on a reopened connection.
        QVERIFY(sql.lastError().contains(QStringLiteral("no such table")));
        // The inner quotes belong to the log line, since qDebug puts quotes round a QString.
        QVERIFY(log.contains(QStringLiteral("\"openSql ") + name + QLatin1Char('"')));
        QVERIFY(sql.exec(QStringLiteral("SELECT 1")));
        QVERIFY(sql.closeSql());
    }

    void everyStatementLogsItsOpenConnectionThenItsText()
    {
        const QString name = QStringLiteral("logged");
        SqlUtil sql(name);
        QVERIFY(sql.exec(QStringLiteral("CREATE TEMP TABLE scratch (X TEXT)")));
        // Capturing starts after the first statement, so the lines of the initial opening are not
        // part of the expected list.
        LogCapture log;
        const SqlUtil::Columns row{{QStringLiteral("X"), QStringLiteral("1")}};
        QVERIFY(sql.insert(QStringLiteral("scratch"), row));
        // Another object on the same connection has to log exactly as the first one does.
        QVERIFY(SqlUtil(name).insert(QStringLiteral("scratch"), row));
        QVERIFY(sql.insert(QStringLiteral("scratch"), row));
        QVERIFY(sql.exec(QStringLiteral("DELETE FROM scratch")));
        QStringList lines;
        // Known lines are reduced to a word and any other line is kept whole, so an extra message
        // makes the comparison fail and is shown in its output.
        for (const QString &message : log.messages()) {
            if (message.contains(QStringLiteral("\"opened ") + name + QLatin1Char('"')))
                lines << QStringLiteral("opened");
            else if (message.contains(QStringLiteral("\"INSERT INTO scratch (X) VALUES (?)\"")))
                lines << QStringLiteral("insert");
            else if (message.contains(QStringLiteral("\"DELETE FROM scratch\"")))
                lines << QStringLiteral("delete");
            else
                lines << message;
        }
        // Four statements give eight lines: each logs its connection and then its text, even when
        // the statement is a reused one.
        QCOMPARE(lines, (QStringList{"opened", "insert", "opened", "insert", "opened", "insert", "opened", "delete"}));
        QVERIFY(sql.closeSql());
    }

    void aSqlUtilHandedToAnotherThreadDoesNotUseTheFirstThreadsConnection()
    {
        SqlUtil sql(QStringLiteral("handed"));
        QVERIFY(sql.exec(QStringLiteral("SELECT 1")));
        // Starts as true, so the check fails if the thread's statement never ran.
        bool ranThere = true;
        std::unique_ptr<QThread> thread(QThread::create([&] { ranThere = sql.exec(QStringLiteral("SELECT 1")); }));
        thread->start();
        QVERIFY(thread->wait(20000));
        // The statement is refused in the other thread, although the connection is open and the
        // object has used it before.
        QVERIFY(!ranThere);
        QVERIFY(sql.exec(QStringLiteral("SELECT 1")));
        QVERIFY(sql.closeSql());
    }

    void insertsOfOtherColumnsOrOrdersStoreEachValueInItsColumn()
    {
        SqlUtil sql;
        QVERIFY(sql.exec(QStringLiteral("CREATE TEMP TABLE wide (A TEXT, B TEXT, C TEXT, D TEXT, E TEXT, F TEXT)")));
        // Maps of the same names that walk them in other orders, from one fixed hash seed.
        qSetGlobalQHashSeed(0);
        const QStringList names{"A", "B", "C", "D", "E", "F"};
        QList<SqlUtil::Columns> maps;
        // Reserving different amounts gives the hashes different bucket counts, and with a fixed
        // seed that changes the order in which the same six names are walked.
        for (int room : {0, 64, 1024}) {
            SqlUtil::Columns columns;
            columns.reserve(room);
            for (const QString &name : names)
                columns.insert(name, QString());
            maps << columns;
        }
        // Returns Qt to a random seed for the code that follows.
        qSetGlobalQHashSeed(-1);
        // A check on the test itself: if all three maps were walked in the same order, the inserts
        // below would prove nothing about column order.
        QVERIFY(maps.at(0).keys() != maps.at(1).keys() || maps.at(0).keys() != maps.at(2).keys());
        SqlUtil::Columns fewer{{QStringLiteral("A"), QString()}, {QStringLiteral("C"), QString()}};
        // Seven inserts in all: the three orders, the first again, one with two columns, then the
        // same map twice in a row. A statement reused for the wrong set or order of columns would
        // put values in the wrong place.
        maps << maps.at(0) << fewer << maps.at(1) << maps.at(1);

        for (int m = 0; m < maps.size(); ++m) {
            // The repeated maps share their data until changed; the non-const access detaches this
            // one, so its values do not leak into its copies.
            SqlUtil::Columns &columns = maps[m];
            // Each value names its column and its insert, so column C of insert 4 gets "C4" and a
            // misplaced value can be traced.
            for (auto it = columns.begin(); it != columns.end(); ++it)
                it.value() = it.key() + QString::number(m);
            QVERIFY(sql.insert(QStringLiteral("wide"), columns));
            // Another table between two inserts of the same columns.
            if (m == maps.size() - 2)
                QVERIFY(sql.insert(QStringLiteral("t_item"), {{QStringLiteral("NAME"), QString::number(m)}}));
        }
        SqlUtil::Rows rows;
        // Sorting by rowid returns the rows in the order of insertion, so row m belongs to map m.
        QVERIFY(sql.queryExec(QStringLiteral("SELECT * FROM wide ORDER BY rowid"), rows));
        QCOMPARE(rows.size(), maps.size());
        for (int m = 0; m < maps.size(); ++m) {
            for (const QString &name : names) {
                // The map with two columns leaves the other four unset, and those read as empty
                // text.
                const QString expected = maps.at(m).contains(name) ? name + QString::number(m) : QString();
                QCOMPARE(rows.at(m).value(name), expected);
            }
        }
        QVERIFY(sql.exec(QStringLiteral("DROP TABLE wide")));
    }

    // Qt Test runs this slot after the last case. It closes the default connection while the
    // application object still exists.
    void cleanupTestCase()
    {
        SqlUtil().closeSql();
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("main")));
    }
};

NERBO_TEST_MAIN(TestSqlUtil)

#include "tst_sqlutil.moc"
