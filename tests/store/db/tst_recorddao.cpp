/*
 * Checks how RecordDAO stores, lists, pages, updates and deletes records along with their
 * sentences and to-dos, using a database that is opened anew for each test. A test builds entities
 * with the small helpers, writes them through DAOs taken from the shared Dbmanager, and compares
 * what the DAO or a plain SQL query reads back. A test begins with "u1" as the current user, and
 * signIn switches the user whose rows the DAO can reach. Plain SQL is used where rows of several
 * users or tables must be seen at once. Failures halfway through a multi-table change are provoked
 * with SQL triggers, to show that the change is undone as a whole.
 */
#include "StoreFixture.h"
#include "store/db/Dbmanager.h"
#include "support/TestMain.h"

#include <QSqlDatabase>

using namespace StoreFixture;

namespace {

// Without a creation time the id stands in for it, so records "1" to "5" are also in order of age
// and a newest-first list gives "5" before "1". Tests that need ties or a different order pass the
// time themselves. The title contains the id, which lets a test tell an untouched record from a
// changed one.
RecordEntity record(const QString &id, const QString &user, const QString &createTime = QString())
{
    RecordEntity r;
    r.ID = id;
    r.USERID = user;
    r.CREATETIME = createTime.isEmpty() ? id : createTime;
    r.TITLE = QStringLiteral("title ") + id;
    return r;
}

// The row id joins both parts, so sentence "1" of record "1" becomes "1_1" and does not clash with
// sentence "1" of record "2", which becomes "2_1".
SentenceEntity sentence(const QString &recordId, const QString &sentenceId, const QString &content)
{
    SentenceEntity s;
    s.RECORDID = recordId;
    s.SENTENCEID = sentenceId;
    s.ID = recordId + QLatin1Char('_') + sentenceId;
    s.CONTENT = content;
    return s;
}

// Keeps the order of the records, so comparing the result checks the sorting as well as which
// records were found.
QStringList ids(const QList<RecordEntity> &records)
{
    QStringList list;
    for (const RecordEntity &r : records)
        list << r.ID;
    return list;
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one with the same name plus
// "_data", once per row. init and cleanup surround each of these runs, so no row sees what an
// earlier row stored.
class TestRecordDao : public QObject
{
    Q_OBJECT
private:
    // Owned for the length of one test run: init fills it and cleanup hands it to closeDatabase.
    // DAOs must not be used outside that span.
    std::unique_ptr<Dbmanager> m_db;
    // Returns a new DAO on each call, so nothing can be carried from one call to the next inside
    // the DAO itself. The false leaves the "main" connection open after use;
    // closeAfterUseClosesTheConnection covers the other setting.
    RecordDAO dao() const { return m_db->recordDAO(QStringLiteral("main"), false); }
    // One to-do "t" under each cloud record id.
    void addTodos(const QStringList &remoteIds) const
    {
        // The to-dos share the id "t" and differ only in RECORDREMOTEID, so a delete has to select
        // by the cloud id to hit the right ones. An empty string is a valid entry here and makes a
        // to-do that belongs to no uploaded record.
        QList<RecordTodoEntity> todos;
        for (const QString &remoteId : remoteIds) {
            RecordTodoEntity todo;
            todo.ID = QStringLiteral("t");
            todo.RECORDREMOTEID = remoteId;
            todos << todo;
        }
        m_db->recordTodoDAO(QStringLiteral("main"), false).insertList(todos);
    }

private slots:
    void init()
    {
        // Tests may leave another user signed in when they end, so the ones that follow count on
        // "u1" being current again after this call.
        m_db = openFreshDatabase();
        QVERIFY(m_db);
    }
    void cleanup() { closeDatabase(m_db); }

    // Reads, removes and updates reach only rows of the current user. Another user's id behaves
    // like an unknown one: load gives an entity with an empty ID instead of an error.
    void usersAreKeptApart()
    {
        QVERIFY(dao().insert(record(QStringLiteral("1"), QStringLiteral("u1"))));
        // Inserting takes the owner from the entity, not from the signed-in user, which is what
        // lets a test seed rows for "u2" while "u1" is current.
        QVERIFY(dao().insert(record(QStringLiteral("2"), QStringLiteral("u2"))));
        QCOMPARE(ids(dao().queryList(QString(), QString(), false)), QStringList{"1"});
        QVERIFY(dao().load(QStringLiteral("2")).ID.isEmpty());
        // Neither call can be judged while "u1" is signed in, because the row is invisible to that
        // user. Their lack of effect is proved below by reading the row as its owner.
        dao().remove(QStringLiteral("2"));
        dao().update(QStringLiteral("2"), {{QStringLiteral("TITLE"), QStringLiteral("changed")}});

        signIn(QStringLiteral("u2"));
        const RecordEntity other = dao().load(QStringLiteral("2"));
        QCOMPARE(other.ID, QStringLiteral("2"));
        QCOMPARE(other.TITLE, QStringLiteral("title 2"));
        QCOMPARE(dao().loadMap().keys(), QStringList{"2"});
    }

    // A second insert with the same id must report false; it is neither ignored nor turned into an
    // update.
    void duplicateInsertFails()
    {
        QVERIFY(dao().insert(record(QStringLiteral("1"), QStringLiteral("u1"))));
        QVERIFY(!dao().insert(record(QStringLiteral("1"), QStringLiteral("u1"))));
    }

    void search_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("recycled");
        QTest::addColumn<QStringList>("expected");
        // Of the six records that search stores, "3" is in the recycle bin, "5" is flagged deleted
        // and "6" belongs to "u2". That leaves 4000, 2000 and 1000 as creation times, hence "4",
        // "2", "1".
        QTest::newRow("all, newest first") << "" << "" << false << QStringList{"4", "2", "1"};
        QTest::newRow("category") << "c1" << "" << false << QStringList{"2"};
        // The stored title is "Budget review", so this row already needs matching that ignores
        // case. Record "6" is titled exactly "budget" but has another owner, so it must not
        // appear.
        QTest::newRow("title") << "" << "budget" << false << QStringList{"1"};
        QTest::newRow("ascii case-insensitive") << "" << "BUDGET" << false << QStringList{"1"};
        // Found through the ADDRESS of record "2", not its title. The apostrophe would end a
        // string literal if the keyword were pasted into the SQL text.
        QTest::newRow("quote in keyword") << "" << "O'Brien" << false << QStringList{"2"};
        // Record "4" has no matching field of its own. It is found because one of its sentences
        // contains the word, in CONTENT here and in TRANSLATION in the next row.
        QTest::newRow("sentence text") << "" << "quarterly" << false << QStringList{"4"};
        QTest::newRow("translation") << "" << "trimestre" << false << QStringList{"4"};
        QTest::newRow("recycle bin") << "" << "" << true << QStringList{"3"};
        // No record contains this text, so the right answer is an empty list. Read as SQL instead
        // of as a value, it would add a condition that is true for any row.
        QTest::newRow("injection stays a value") << "" << "' or '1'='1" << false << QStringList();
    }
    void search()
    {
        QFETCH(QString, category);
        QFETCH(QString, keyword);
        QFETCH(bool, recycled);
        QFETCH(QStringList, expected);
        RecordEntity a = record(QStringLiteral("1"), QStringLiteral("u1"), QStringLiteral("1000"));
        a.TITLE = QStringLiteral("Budget review");
        RecordEntity b = record(QStringLiteral("2"), QStringLiteral("u1"), QStringLiteral("2000"));
        b.ADDRESS = QStringLiteral("O'Brien's office");
        b.CATEGORYID = QStringLiteral("c1");
        RecordEntity c = record(QStringLiteral("3"), QStringLiteral("u1"), QStringLiteral("3000"));
        c.RECYCLE_FLAG = 1;
        RecordEntity d = record(QStringLiteral("4"), QStringLiteral("u1"), QStringLiteral("4000"));
        RecordEntity deleted = record(QStringLiteral("5"), QStringLiteral("u1"), QStringLiteral("5000"));
        deleted.DELETE_FLAG = 1;
        RecordEntity foreign = record(QStringLiteral("6"), QStringLiteral("u2"), QStringLiteral("6000"));
        foreign.TITLE = QStringLiteral("budget");
        // All six records are stored for every data row, so each filter has to reject the unwanted
        // ones as well as find the expected ones.
        dao().insertList({a, b, c, d, deleted, foreign});
        SentenceEntity s = sentence(QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("the quarterly numbers"));
        s.TRANSLATION = QStringLiteral("les chiffres du trimestre");
        m_db->sentenceDAO(QStringLiteral("main"), false).insertList({s});
        QCOMPARE(ids(dao().queryList(category, keyword, recycled)), expected);
    }

    // A keyword is found as typed: LIKE's wildcards and its escape character match only themselves.
    void searchWildcardsAreLiteral_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        // Record "2" has the title "500 a_b", which a wildcard reading of "50%" would also match.
        // Only the literal reading leaves "1" alone.
        QTest::newRow("percent") << "50%" << QStringList{"1"};
        // As a wildcard this would match all five records. Taken literally it is in the title of
        // "1" and the address of "3", listed newest first.
        QTest::newRow("percent alone") << "%" << QStringList{"3", "1"};
        // Record "3" holds "axb" in its address, which would match as well if the underscore stood
        // for any character.
        QTest::newRow("underscore") << "a_b" << QStringList{"2"};
        // The keyword is c\d once C++ has read the literal. If the backslash were taken as an
        // escape character the pattern would mean "cd", which is in the subtitle of record "5".
        QTest::newRow("backslash") << "c\\d" << QStringList{"3"};
        // The backslash has to be escaped along with the wildcard after it. Otherwise the pair
        // would read as an escaped percent sign and also find record "1", which has a percent sign
        // but no backslash.
        QTest::newRow("backslash before a wildcard") << "\\%" << QStringList{"3"};
        // Sentence text follows the same rule: record "5" has "xzy" in its subtitle and would be
        // found too if the underscore were a wildcard.
        QTest::newRow("in a sentence") << "x_y" << QStringList{"4"};
    }
    void searchWildcardsAreLiteral()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        RecordEntity percent = record(QStringLiteral("1"), QStringLiteral("u1"));
        percent.TITLE = QStringLiteral("50% done");
        RecordEntity underscore = record(QStringLiteral("2"), QStringLiteral("u1"));
        underscore.TITLE = QStringLiteral("500 a_b");
        RecordEntity backslash = record(QStringLiteral("3"), QStringLiteral("u1"));
        backslash.ADDRESS = QStringLiteral("axb c\\d \\%");
        RecordEntity spoken = record(QStringLiteral("4"), QStringLiteral("u1"));
        RecordEntity lookalike = record(QStringLiteral("5"), QStringLiteral("u1"));
        lookalike.SUBTITLE = QStringLiteral("cd xzy");
        dao().insertList({percent, underscore, backslash, spoken, lookalike});
        m_db->sentenceDAO(QStringLiteral("main"), false)
            .insertList({sentence(QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("x_y"))});
        QCOMPARE(ids(dao().queryList(QString(), keyword, false)), expected);
    }

    // Pages of any size, read one after another, give the whole list in its order, also where
    // records share a creation time; a page past the end is empty.
    void pagesJoinIntoTheWholeList_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("recycled");
        QTest::newRow("pages of 1") << 1 << "" << "" << false;
        QTest::newRow("pages of 2") << 2 << "" << "" << false;
        QTest::newRow("pages of 3") << 3 << "" << "" << false;
        // One page larger than the whole list, so the first read already returns everything.
        QTest::newRow("pages of 25") << 25 << "" << "" << false;
        QTest::newRow("a group in pages of 2") << 2 << "c1" << "" << false;
        QTest::newRow("a search in pages of 2") << 2 << "" << "needle" << false;
        QTest::newRow("the recycle bin in pages of 3") << 3 << "" << "" << true;
    }
    void pagesJoinIntoTheWholeList()
    {
        QFETCH(int, pageSize);
        QFETCH(QString, category);
        QFETCH(QString, keyword);
        QFETCH(bool, recycled);
        // Inserted out of id order, three to a creation time.
        QList<RecordEntity> list;
        QList<SentenceEntity> spoken;
        for (int n : {7, 2, 11, 0, 5, 9, 1, 10, 4, 8, 3, 6, 13, 12}) {
            // Integer division makes the ties: 9, 10 and 11 all get 1003. Page sizes 1 and 2
            // therefore break inside a group of equal times, where a position that remembered only
            // the time would skip or repeat rows.
            RecordEntity r = record(QString::number(n), QStringLiteral("u1"), QString::number(1000 + n / 3));
            r.CATEGORYID = n % 2 ? QStringLiteral("c1") : QString();
            // Puts 3, 12 and 13 in the bin and leaves 11 live records. The live odd ones in "c1"
            // are 1, 5, 7, 9 and 11, and the live ones with a "needle" sentence are 0, 6 and 9.
            r.RECYCLE_FLAG = n >= 12 || n == 3 ? 1 : 0;
            list << r;
            if (n % 3 == 0)
                spoken << sentence(r.ID, QStringLiteral("1"), QStringLiteral("a needle here"));
        }
        dao().insertList(list);
        m_db->sentenceDAO(QStringLiteral("main"), false).insertList(spoken);
        const QStringList whole = ids(dao().queryList(category, keyword, recycled));
        // Guards against an empty list, with which the comparisons below would pass without
        // testing anything. The smallest lists here have exactly three records.
        QVERIFY(whole.size() >= 3);
        QStringList paged;
        RecordListPosition position;
        // Counts rows asked for instead of waiting for an empty page, so the loop ends even if
        // paging never does. With 11 records and pages of 2, read runs from 0 to 10, which is six
        // pages and room for 12 rows. With 3 records and pages of 3 the second page is already
        // past the end.
        for (int read = 0; read <= whole.size(); read += pageSize) {
            // The same position goes into each call and queryPage moves it past the rows it
            // returned. It is the only link between pages, since dao() gives a new object each
            // time.
            const QList<RecordEntity> page = dao().queryPage(category, keyword, recycled, position, pageSize);
            QVERIFY(page.size() <= pageSize);
            paged << ids(page);
        }
        // Compared with queryList and not with a fixed list, so what is checked is that both reads
        // agree on the order, ties included.
        QCOMPARE(paged, whole);
        QVERIFY(dao().queryPage(category, keyword, recycled, position, pageSize).isEmpty());
        // Read a row at a time, only what the filter keeps, in the same order.
        QStringList even;
        for (const QString &id : whole)
            if (id.toInt() % 2 == 0)
                even << id;
        QCOMPARE(ids(dao().queryList(category, keyword, recycled, [](const RecordEntity &r) { return r.ID.toInt() % 2 == 0; })),
                 even);
        // A page size of 0 means no rows, not "no limit", even from the start of a list that has
        // some.
        RecordListPosition start;
        QVERIFY(dao().queryPage(category, keyword, recycled, start, 0).isEmpty());
    }

    // A page goes on after the last row read, whatever came or went before it meanwhile.
    void aPageGoesOnAfterItsLastRow()
    {
        QList<RecordEntity> list;
        // Two records share each time and "8" has the newest one alone: 6 and 7 get 1003, 4 and 5
        // get 1002. Newest first with ties by rising id, the list is 8, 6, 7, 4, 5, 2, 3, 0, 1.
        for (int n = 0; n < 9; ++n)
            list << record(QString::number(n), QStringLiteral("u1"), QString::number(1000 + n / 2));
        dao().insertList(list);
        RecordListPosition position;
        // The list is in parentheses because QCOMPARE is a macro and would take the commas inside
        // the braces for argument separators.
        QCOMPARE(ids(dao().queryPage(QString(), QString(), false, position, 3)), (QStringList{"8", "6", "7"}));
        // The position stands after "7". Removing "8" and adding "new" with time 2000 change only
        // what lies before it, while "5" moves to the bin and drops out of what lies ahead. The
        // next three are therefore 4, 2, 3.
        dao().remove(QStringLiteral("8"));
        dao().update(QStringLiteral("5"), {{QStringLiteral("RECYCLE_FLAG"), QStringLiteral("1")}});
        QVERIFY(dao().insert(record(QStringLiteral("new"), QStringLiteral("u1"), QStringLiteral("2000"))));
        QCOMPARE(ids(dao().queryPage(QString(), QString(), false, position, 3)), (QStringList{"4", "2", "3"}));
    }

    void listReadsAndSyncUpdate()
    {
        RecordEntity uploaded = record(QStringLiteral("1"), QStringLiteral("u1"));
        uploaded.REMOTEID = QStringLiteral("r1");
        // Set only on the stored record, to show below that updateList leaves this column alone.
        uploaded.DELETE_TIME = QStringLiteral("keep-me");
        dao().insertList({uploaded, record(QStringLiteral("2"), QStringLiteral("u1"))});
        // A record counts as not uploaded while its REMOTEID is empty, which here is true of "2"
        // only.
        QCOMPARE(ids(dao().loadNotUploaded()), QStringList{"2"});
        QCOMPARE(dao().loadByRemoteId(QStringLiteral("r1")).ID, QStringLiteral("1"));
        QCOMPARE(dao().loadMapByRecycle(false).size(), 2);
        QVERIFY(dao().loadMapByRecycle(true).isEmpty());

        RecordEntity fromCloud = record(QStringLiteral("1"), QStringLiteral("u1"));
        fromCloud.TITLE = QStringLiteral("renamed");
        fromCloud.FILEPATHMIC = QStringLiteral("/not/synced");
        // updateList writes a chosen set of columns, not the whole entity. The title and cloud id
        // are overwritten, the latter even with an empty value, while DELETE_TIME keeps what was
        // stored and the FILEPATHMIC of the incoming copy is dropped.
        dao().updateList({fromCloud});
        const RecordEntity stored = dao().load(QStringLiteral("1"));
        QCOMPARE(stored.TITLE, QStringLiteral("renamed"));
        QCOMPARE(stored.DELETE_TIME, QStringLiteral("keep-me"));
        QVERIFY(stored.FILEPATHMIC.isEmpty());
        QVERIFY(stored.REMOTEID.isEmpty()); // the cloud copy carried none
    }

    void categoriesMove()
    {
        RecordEntity a = record(QStringLiteral("1"), QStringLiteral("u1"));
        a.CATEGORYID = QStringLiteral("old");
        RecordEntity b = record(QStringLiteral("2"), QStringLiteral("u2"));
        b.CATEGORYID = QStringLiteral("old");
        dao().insertList({a, b});
        // Both users have a record in "old", and only that of the current user may move. An empty
        // target takes the record out of its category; the row of "u2" is checked after signing in
        // as that user.
        dao().replaceCategory(QStringLiteral("old"), QString());
        QVERIFY(dao().load(QStringLiteral("1")).CATEGORYID.isEmpty());
        dao().updateCategory(QStringLiteral("1"), QStringLiteral("new"));
        QCOMPARE(dao().load(QStringLiteral("1")).CATEGORYID, QStringLiteral("new"));
        signIn(QStringLiteral("u2"));
        QCOMPARE(dao().load(QStringLiteral("2")).CATEGORYID, QStringLiteral("old"));
    }

    void removeWithContent_data()
    {
        QTest::addColumn<QString>("remoteId");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("recordsLeft");
        QTest::addColumn<QStringList>("sentencesLeft");
        QTest::addColumn<QStringList>("todosLeft");
        // Record "1" (remote id as given) beside record "2" (cloud id "r2"); to-dos exist
        // under "r1", "r2" and the empty id.
        QTest::newRow("cloud record") << QStringLiteral("r1") << QStringLiteral("u1") << QStringList{"2"}
                                      << QStringList{"2"} << QStringList{"", "r2"};
        // Such a record has no cloud id to look up to-dos by. Deleting where the id equals the
        // empty string would take the to-do stored under the empty id, which is not this record's.
        QTest::newRow("local record keeps to-dos without an id")
            << QString() << QStringLiteral("u1") << QStringList{"2"} << QStringList{"2"}
            << QStringList{"", "r1", "r2"};
        // Ownership has to be settled before the sentences and to-dos are touched, as the test
        // expects these to survive too.
        QTest::newRow("another user's record stays")
            << QStringLiteral("r1") << QStringLiteral("u2") << QStringList{"1", "2"} << QStringList{"1", "2"}
            << QStringList{"", "r1", "r2"};
    }
    void removeWithContent()
    {
        QFETCH(QString, remoteId);
        QFETCH(QString, user);
        RecordEntity target = record(QStringLiteral("1"), user);
        target.REMOTEID = remoteId;
        RecordEntity neighbour = record(QStringLiteral("2"), QStringLiteral("u1"));
        neighbour.REMOTEID = QStringLiteral("r2");
        dao().insertList({target, neighbour});
        m_db->sentenceDAO(QStringLiteral("main"), false)
            .insertList({sentence(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("a")),
                         sentence(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("b")),
                         sentence(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("c"))});
        addTodos({QString(), QStringLiteral("r1"), QStringLiteral("r2")});

        // Expected to be true for the foreign record as well: the result says that nothing failed,
        // not that a record was removed. replaceDetail differs and returns false in that case.
        QVERIFY(dao().removeWithContent(QStringLiteral("1")));
        // Reads one column of a plain query, which has no user filter and so shows what is left of
        // both users' rows. The ORDER BY in the statements makes the lists comparable.
        const auto column = [](const QString &statement, const QString &name) {
            QStringList values;
            for (const RowMap &row : rows(statement))
                values << row.value(name);
            return values;
        };
        // QTEST compares with the named column of the current data row, which is why the three
        // "left" columns are not fetched above.
        QTEST(column(QStringLiteral("SELECT ID FROM t_record ORDER BY ID"), QStringLiteral("ID")), "recordsLeft");
        QTEST(column(QStringLiteral("SELECT DISTINCT RECORDID FROM t_sentence ORDER BY RECORDID"),
                     QStringLiteral("RECORDID")),
              "sentencesLeft");
        QTEST(column(QStringLiteral("SELECT RECORDREMOTEID FROM t_record_todo ORDER BY RECORDREMOTEID"),
                     QStringLiteral("RECORDREMOTEID")),
              "todosLeft");
    }

    void removeWithContentRollsBack()
    {
        RecordEntity target = record(QStringLiteral("1"), QStringLiteral("u1"));
        target.REMOTEID = QStringLiteral("r1");
        dao().insert(target);
        m_db->sentenceDAO(QStringLiteral("main"), false)
            .insertList({sentence(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("a"))});
        addTodos({QStringLiteral("r1")});
        // The trigger makes any delete on t_record fail. In SQLite, ABORT undoes only the failing
        // statement, so sentences or to-dos deleted earlier in the same transaction come back only
        // if the DAO rolls it back.
        QVERIFY(run({QStringLiteral("CREATE TRIGGER no_delete BEFORE DELETE ON t_record "
                                    "BEGIN SELECT RAISE(ABORT, 'locked'); END")}));
        QVERIFY(!dao().removeWithContent(QStringLiteral("1")));
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM t_record")).size(), 1);
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM t_sentence")).size(), 1);
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM t_record_todo")).size(), 1);
    }

    // Of three records only "1" is both in the bin and owned by "u1". Record "2" is live and "3"
    // lies in the bin of "u2", so two records and two sentences stay, along with the to-do under
    // "r2".
    void clearRecycleBinTakesSentencesAndTodos()
    {
        RecordEntity binned = record(QStringLiteral("1"), QStringLiteral("u1"));
        binned.RECYCLE_FLAG = 1;
        binned.REMOTEID = QStringLiteral("r1");
        RecordEntity live = record(QStringLiteral("2"), QStringLiteral("u1"));
        live.REMOTEID = QStringLiteral("r2");
        RecordEntity otherUser = record(QStringLiteral("3"), QStringLiteral("u2"));
        otherUser.RECYCLE_FLAG = 1;
        dao().insertList({binned, live, otherUser});
        m_db->sentenceDAO(QStringLiteral("main"), false)
            .insertList({sentence(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("a")),
                         sentence(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("b")),
                         sentence(QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("c"))});
        addTodos({QStringLiteral("r1"), QStringLiteral("r2")});

        QVERIFY(dao().clearRecycleBin());
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM t_record ORDER BY ID")).size(), 2);
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM t_sentence ORDER BY ID")).size(), 2);
        const QList<RowMap> todos = rows(QStringLiteral("SELECT RECORDREMOTEID FROM t_record_todo"));
        QCOMPARE(todos.size(), 1);
        QCOMPARE(todos[0].value(QStringLiteral("RECORDREMOTEID")), QStringLiteral("r2"));
    }

    void clearRecycleBinSignedOut()
    {
        // With nobody signed in, the records without an owner are the current ones. Clearing the
        // bin must take those and must not treat the missing user as "any user", which would also
        // empty the bin of "u1".
        signIn(QString());
        RecordEntity binned = record(QStringLiteral("1"), QString());
        binned.RECYCLE_FLAG = 1;
        binned.REMOTEID = QStringLiteral("r1");
        RecordEntity someoneElses = record(QStringLiteral("2"), QStringLiteral("u1"));
        someoneElses.RECYCLE_FLAG = 1;
        someoneElses.REMOTEID = QStringLiteral("r2");
        dao().insertList({binned, someoneElses});
        m_db->sentenceDAO(QStringLiteral("main"), false)
            .insertList({sentence(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("a")),
                         sentence(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("b"))});
        addTodos({QStringLiteral("r1"), QStringLiteral("r2")});

        QVERIFY(dao().clearRecycleBin());
        const auto column = [](const QString &statement, const QString &name) {
            QStringList values;
            for (const RowMap &row : rows(statement))
                values << row.value(name);
            return values;
        };
        QCOMPARE(column(QStringLiteral("SELECT ID FROM t_record"), QStringLiteral("ID")), QStringList{"2"});
        QCOMPARE(column(QStringLiteral("SELECT RECORDID FROM t_sentence"), QStringLiteral("RECORDID")), QStringList{"2"});
        QCOMPARE(column(QStringLiteral("SELECT RECORDREMOTEID FROM t_record_todo"), QStringLiteral("RECORDREMOTEID")),
                 QStringList{"r2"});
    }

    void clearRecycleBinRollsBack()
    {
        RecordEntity binned = record(QStringLiteral("1"), QStringLiteral("u1"));
        binned.RECYCLE_FLAG = 1;
        dao().insert(binned);
        m_db->sentenceDAO(QStringLiteral("main"), false)
            .insertList({sentence(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("a"))});
        QVERIFY(run({QStringLiteral("CREATE TRIGGER no_delete BEFORE DELETE ON t_record "
                                    "BEGIN SELECT RAISE(ABORT, 'locked'); END")}));
        // The record cannot be deleted because of the trigger, so its sentence must still be there
        // too; otherwise the bin would show a record whose text is gone.
        QVERIFY(!dao().clearRecycleBin());
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM t_record")).size(), 1);
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM t_sentence")).size(), 1);
    }

    // The record's title and times, its sentences and its to-dos, one line each.
    QString detailState() const
    {
        QStringList lines;
        for (const RowMap &row : rows(QStringLiteral("SELECT ID, TITLE, UPDATETIME, UPDATETIMELOCAL FROM t_record "
                                                     "ORDER BY ID")))
            lines << QStringLiteral("record %1 %2 %3/%4")
                         .arg(row.value(QStringLiteral("ID")), row.value(QStringLiteral("TITLE")),
                              row.value(QStringLiteral("UPDATETIME")), row.value(QStringLiteral("UPDATETIMELOCAL")));
        for (const RowMap &row : rows(QStringLiteral("SELECT ID, CONTENT FROM t_sentence ORDER BY ID")))
            lines << QStringLiteral("sentence %1 %2").arg(row.value(QStringLiteral("ID")), row.value(QStringLiteral("CONTENT")));
        // The angle brackets keep an empty PID visible: a top-level to-do ends in "<>", a child of
        // "a" in "<a>".
        for (const RowMap &row : rows(QStringLiteral("SELECT RECORDREMOTEID, ID, PID FROM t_record_todo ORDER BY RECORDREMOTEID, ID")))
            lines << QStringLiteral("todo %1 %2 <%3>")
                         .arg(row.value(QStringLiteral("RECORDREMOTEID")), row.value(QStringLiteral("ID")),
                              row.value(QStringLiteral("PID")));
        return lines.join(QLatin1Char('\n'));
    }

    void replaceDetailIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("written");
        // Each failing row stops a different one of the three writes, so whatever order
        // replaceDetail works in, some row fails after another table has been changed.
        QTest::newRow("all three written") << QString() << QStringLiteral("u1") << true;
        QTest::newRow("to-do insert fails") << QStringLiteral("BEFORE INSERT ON t_record_todo") << QStringLiteral("u1") << false;
        QTest::newRow("sentence insert fails") << QStringLiteral("BEFORE INSERT ON t_sentence") << QStringLiteral("u1") << false;
        QTest::newRow("record update fails") << QStringLiteral("BEFORE UPDATE ON t_record") << QStringLiteral("u1") << false;
        // No statement fails by itself here, as an update that matches no row is not an SQL error.
        // replaceDetail has to notice that the record is out of reach and give up the other
        // writes.
        QTest::newRow("another user's record") << QString() << QStringLiteral("u2") << false;
    }
    void replaceDetailIsAllOrNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, owner);
        QFETCH(bool, written);
        RecordEntity stored = record(QStringLiteral("1"), owner);
        stored.REMOTEID = QStringLiteral("r1");
        stored.UPDATETIME = QStringLiteral("9");
        stored.UPDATETIMELOCAL = QStringLiteral("5");
        QVERIFY(dao().insert(stored));
        m_db->sentenceDAO(QStringLiteral("main"), false)
            .insertList({sentence(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("old"))});
        // The to-do under "r2" belongs to no record in this test. It must come through unchanged,
        // which shows that only those under the given cloud id are replaced.
        addTodos({QStringLiteral("r1"), QStringLiteral("r2")});
        // Created after the seeding, since the same trigger would otherwise refuse the test's own
        // inserts.
        if (!trigger.isEmpty())
            QVERIFY(run({QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(trigger)}));
        // Has to be taken before the call: it is what the failing rows must find again, down to
        // the old sentence and to-do.
        const QString before = detailState();

        RecordTodoEntity top;
        top.RECORDREMOTEID = QStringLiteral("r1");
        top.ID = QStringLiteral("a");
        // Copied from top to keep its cloud id; PID then makes it a child of "a".
        RecordTodoEntity sub = top;
        sub.ID = QStringLiteral("b");
        sub.PID = QStringLiteral("a");
        const bool ok = dao().replaceDetail(
            QStringLiteral("1"),
            {{QStringLiteral("TITLE"), QStringLiteral("new")}, {QStringLiteral("UPDATETIME"), QStringLiteral("9")},
             {QStringLiteral("UPDATETIMELOCAL"), QStringLiteral("9")}},
            {sentence(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("first")),
             sentence(QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("second"))},
            QStringLiteral("r1"), {top, sub});
        QCOMPARE(ok, written);
        if (!written) {
            QCOMPARE(detailState(), before);
            return;
        }
        // The old sentence "1_1" and the old to-do "t" under "r1" are gone, so the new lists
        // replace the stored ones and are not added to them. The local time moves from 5 to 9 with
        // the title.
        QCOMPARE(detailState(), QStringLiteral("record 1 new 9/9\n"
                                               "sentence 1_2 first\n"
                                               "sentence 1_3 second\n"
                                               "todo r1 a <>\n"
                                               "todo r1 b <a>\n"
                                               "todo r2 t <>"));
    }

    // With true as the second argument, the DAO opens its connection for a call and removes it
    // from Qt's list afterwards. The load after the insert shows that the same DAO can be used
    // again and reopens the connection itself.
    void closeAfterUseClosesTheConnection()
    {
        const RecordDAO closing = m_db->recordDAO(QStringLiteral("closing"), true);
        QVERIFY(closing.insert(record(QStringLiteral("1"), QStringLiteral("u1"))));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("closing")));
        QCOMPARE(closing.load(QStringLiteral("1")).ID, QStringLiteral("1"));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("closing")));
    }
};

// The .moc file included after this line has to stay: the Q_OBJECT class is defined in a source
// file, so its meta-object code must be compiled here for the program to link.
NERBO_TEST_MAIN(TestRecordDao)
#include "tst_recorddao.moc"
