#include "StoreFixture.h"
#include "store/db/Dbmanager.h"
#include "support/TestMain.h"

using namespace StoreFixture;

namespace {

// COUNT is fixed at 3, so a loaded 3 shows that the column was stored and read, not left at a
// default.
RecordCategoryEntity category(const QString &id, int sort, const QString &user = QStringLiteral("u1"))
{
    RecordCategoryEntity c;
    c.CATEGORY_ID = id;
    c.CATEGORY_NAME = QStringLiteral("name ") + id;
    c.USERID = user;
    c.SORT = sort;
    c.COUNT = 3;
    return c;
}

// All items belong to record "r1" unless a test changes it. An empty pid makes a top-level item;
// otherwise the item hangs under the parent with that id.
RecordTodoEntity todo(const QString &id, const QString &pid, qint16 sort)
{
    RecordTodoEntity t;
    t.RECORDREMOTEID = QStringLiteral("r1");
    t.ID = id;
    t.PID = pid;
    t.SORT = sort;
    t.TEXT = QStringLiteral("do ") + id;
    return t;
}

// Writes the tree as one line, with + for checked and - for unchecked, each parent followed
// directly by its children and groups split by blanks. A checked p1 with an unchecked c11 gives
// "p1+c11-". One level of children is covered, and an empty list gives an empty string.
QString checkedState(const QList<RecordTodoEntity> &items)
{
    QString s;
    for (const RecordTodoEntity &item : items) {
        s += item.ID + QLatin1Char(item.CHECKED ? '+' : '-');
        for (const RecordTodoEntity &child : item.children)
            s += child.ID + QLatin1Char(child.CHECKED ? '+' : '-');
        s += QLatin1Char(' ');
    }
    return s.trimmed();
}

} // namespace

class TestSmallDaos : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Dbmanager> m_db;
    RecordCategoryDAO categories() const { return m_db->recordCategoryDAO(QStringLiteral("main"), false); }
    RecordTodoDAO todos() const { return m_db->recordTodoDAO(QStringLiteral("main"), false); }
    OpCodeDAO events() const { return m_db->opCodeDAO(QStringLiteral("main"), false); }

private slots:
    void init()
    {
        m_db = openFreshDatabase();
        QVERIFY(m_db);
    }
    void cleanup() { closeDatabase(m_db); }

    void categoryOrder()
    {
        // Higher SORT values come first, so b (9) precedes a (5), but the category with the empty
        // id leads although its SORT is lowest. Category x belongs to u2 and is left out.
        categories().insertList({category("a", 5), category("", 1), category("b", 9), category("x", 7, "u2")});
        const QList<RecordCategoryEntity> list = categories().loadAll();
        QStringList order;
        for (const RecordCategoryEntity &c : list) {
            order << c.CATEGORY_ID;
            // The stored 5 and 9 aren't handed back in SORT, so callers must rely on the position
            // in the list.
            QCOMPARE(c.SORT, 0);
            QCOMPARE(c.COUNT, 3);
        }
        QCOMPARE(order, (QStringList{"", "b", "a"}));

        // Repeats the check without the empty id, so the plain descending order is seen on its
        // own.
        categories().removeAll();
        categories().insertList({category("a", 5), category("b", 9)});
        order.clear();
        for (const RecordCategoryEntity &c : categories().loadAll())
            order << c.CATEGORY_ID;
        QCOMPARE(order, (QStringList{"b", "a"}));
    }

    void categoryEdits()
    {
        categories().insertList({category("a", 1), category("x", 1, "u2")});
        RecordCategoryEntity renamed = category("a", 1);
        renamed.CATEGORY_NAME = QStringLiteral("Bob's");
        renamed.COUNT = 8;
        categories().update(renamed);
        // value(0) returns a default entity for an empty list, so a lost row fails the comparison
        // and doesn't index out of range.
        QCOMPARE(categories().loadAll().value(0).CATEGORY_NAME, QStringLiteral("Bob's"));
        QCOMPARE(categories().loadAll().value(0).COUNT, 8);
        // u1 is signed in while x belongs to u2, so nothing may be removed; signing in as u2 then
        // finds x still there.
        categories().remove(QStringLiteral("x"));
        signIn(QStringLiteral("u2"));
        QCOMPARE(categories().loadAll().size(), 1);
        // Unlike remove, this isn't limited to the signed-in user: u2 is signed in, yet the row of
        // u1 goes too, as the plain SQL confirms.
        categories().removeAll();
        QVERIFY(rows(QStringLiteral("SELECT * FROM t_record_category")).isEmpty());
    }

    // "id:user" of every stored category, by id.
    static QStringList categoryOwners()
    {
        // Reads the table directly because loadAll would show just the rows of the signed-in user.
        // Ordering by id puts the empty id first, as ":u2".
        QStringList owners;
        for (const RowMap &row : rows(QStringLiteral("SELECT * FROM t_record_category ORDER BY CATEGORY_ID")))
            owners << row.value(QStringLiteral("CATEGORY_ID")) + QLatin1Char(':') + row.value(QStringLiteral("USERID"));
        return owners;
    }

    void categoryReplaceTakesOnlyTheUsersRowsAndAllOrNothing()
    {
        categories().insertList({category("a", 3), category("b", 2), category("", 1), category("x", 1, "u2"),
                                 category("y", 2, "u2")});
        // Stored under the given user; the all-records row, which is stored once, moves over.
        QVERIFY(categories().replaceUserCategories(QStringLiteral("u2"), {category("", 2, "u1"), category("z", 1, "u1")}));
        // x and y of u2 are gone and z is stored under u2 although its entity says u1. The empty
        // id changes owner from u1 to u2, while a and b stay as they were.
        QCOMPARE(categoryOwners(), (QStringList{":u2", "a:u1", "b:u1", "z:u2"}));
        // Replacing the rows of u1 leaves the row with the empty id alone, since it now belongs to
        // u2.
        QVERIFY(categories().replaceUserCategories(QStringLiteral("u1"), {category("c", 1)}));
        QCOMPARE(categoryOwners(), (QStringList{":u2", "c:u1", "z:u2"}));
        QVERIFY(categories().replaceUserCategories(QStringLiteral("u1"), {}));
        QCOMPARE(categoryOwners(), (QStringList{":u2", "z:u2"}));

        // A refused row undoes the removal too.
        categories().insertList({category("a", 2), category("b", 1)});
        // In SQLite, RAISE(ABORT) undoes just the failing statement and leaves the transaction
        // open, so restoring the removed rows depends on the DAO rolling back the whole
        // replacement.
        QVERIFY(run({QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON t_record_category "
                                    "WHEN NEW.CATEGORY_ID = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END")}));
        QVERIFY(!categories().replaceUserCategories(QStringLiteral("u1"), {category("new", 2), category("bad", 1)}));
        QVERIFY(run({QStringLiteral("DROP TRIGGER refuse_bad")}));
        // a and b are back and "new" is absent, although it was listed ahead of the refused row.
        QCOMPARE(categoryOwners(), (QStringList{":u2", "a:u1", "b:u1", "z:u2"}));
    }

    void todoTreeLoadsWithChildren()
    {
        // Rows go in out of order to show that loading sorts parents and children by SORT. c21 has
        // the lowest value, 0, but still comes last because it's placed under p2.
        todos().insertList({todo("p2", "", 2), todo("p1", "", 1), todo("c12", "p1", 2), todo("c11", "p1", 1),
                            todo("c21", "p2", 0)});
        const QList<RecordTodoEntity> items = todos().loadByRecord(QStringLiteral("r1"));
        QCOMPARE(checkedState(items), QStringLiteral("p1-c11-c12- p2-c21-"));
        QCOMPARE(items.value(0).children.value(1).TEXT, QStringLiteral("do c12"));
    }

    void todoReplaceIsAllOrNothing()
    {
        todos().insertList({todo("p1", "", 1), todo("c11", "p1", 1)});
        RecordTodoEntity elsewhere = todo("p9", "", 1);
        elsewhere.RECORDREMOTEID = QStringLiteral("r2");
        todos().insertList({elsewhere});
        // The list is flat: c21 is tied to p2 by its PID, not by the children member. The item of
        // record "r2" must survive.
        QVERIFY(todos().replaceByRecord(QStringLiteral("r1"), {todo("p2", "", 1), todo("c21", "p2", 1)}));
        QCOMPARE(checkedState(todos().loadByRecord(QStringLiteral("r1"))), QStringLiteral("p2-c21-"));
        QCOMPARE(todos().loadByRecord(QStringLiteral("r2")).size(), 1);

        // The repeated id makes the second insert fail, so p2 and c21 must still be there
        // afterwards.
        QVERIFY(!todos().replaceByRecord(QStringLiteral("r1"), {todo("p3", "", 1), todo("p3", "", 2)}));
        QCOMPARE(checkedState(todos().loadByRecord(QStringLiteral("r1"))), QStringLiteral("p2-c21-"));
    }

    void todoChecksCascade()
    {
        todos().insertList({todo("p1", "", 1), todo("c11", "p1", 1), todo("c12", "p1", 2)});
        RecordTodoEntity parent = todo("p1", "", 1);
        parent.CHECKED = true;
        // Checking a top-level item checks its children as well, with both flags false.
        todos().updateChecked(parent, false, false);
        QCOMPARE(checkedState(todos().loadByRecord(QStringLiteral("r1"))), QStringLiteral("p1+c11+c12+"));

        RecordTodoEntity child = todo("c11", "p1", 1);
        child.CHECKED = false;
        // Unchecking a child with the second argument false touches that child alone, so p1 stays
        // checked.
        todos().updateChecked(child, false, false);
        QCOMPARE(checkedState(todos().loadByRecord(QStringLiteral("r1"))), QStringLiteral("p1+c11-c12+"));
        // With the second argument true the parent is unchecked too, while the sibling c12 keeps
        // its check.
        todos().updateChecked(child, true, false);
        QCOMPARE(checkedState(todos().loadByRecord(QStringLiteral("r1"))), QStringLiteral("p1-c11-c12+"));

        parent.CHECKED = false;
        todos().updateChecked(parent, false, false);
        QCOMPARE(checkedState(todos().loadByRecord(QStringLiteral("r1"))), QStringLiteral("p1-c11-c12-"));
    }

    void todoEdits()
    {
        todos().insertList({todo("p1", "", 1), todo("c11", "p1", 1), todo("c12", "p1", 2)});
        RecordTodoEntity parent = todo("p1", "", 1);
        // New positions are taken from the children of the entity: c12 gets 4 and c11 gets 5,
        // which swaps their order on the next load.
        parent.children = {todo("c11", "p1", 5), todo("c12", "p1", 4)};
        todos().updateSort(parent);
        QCOMPARE(checkedState(todos().loadByRecord(QStringLiteral("r1"))), QStringLiteral("p1-c12-c11-"));

        RecordTodoEntity text = todo("c12", "p1", 4);
        text.TEXT = QStringLiteral("call 'them'");
        todos().updateText(text);
        QCOMPARE(todos().loadByRecord(QStringLiteral("r1")).value(0).children.value(0).TEXT,
                 QStringLiteral("call 'them'"));

        todos().remove(parent);
        QVERIFY(todos().loadByRecord(QStringLiteral("r1")).isEmpty());
        // Removing a parent deletes just its own row. Two child rows remain, but loadByRecord
        // doesn't show them because their parent is gone.
        QCOMPARE(rows(QStringLiteral("SELECT ID FROM t_record_todo")).size(), 2);
        // Removing by record also deletes the children that no longer have a parent.
        todos().removeByRecord(QStringLiteral("r1"));
        QVERIFY(rows(QStringLiteral("SELECT ID FROM t_record_todo")).isEmpty());
    }

    void eventsPerUser()
    {
        OpCodeEntity mine;
        mine.EVENTID = QStringLiteral("e1");
        mine.EVENTVALUE = QStringLiteral("v'1");
        mine.EVENTTS = QStringLiteral("1700000000000");
        mine.USERID = QStringLiteral("u1");
        // Both events share the id e1 and differ only in the user, so one user's event must not
        // replace or block the other's.
        OpCodeEntity theirs = mine;
        theirs.USERID = QStringLiteral("u2");
        events().insert(mine);
        events().insert(theirs);
        const QList<OpCodeEntity> loaded = events().loadAll();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded[0].EVENTVALUE, QStringLiteral("v'1"));
        // Here removal is limited to the signed-in user, unlike removeAll for categories, so the
        // event of u2 is still found after signing in as u2.
        events().removeAll();
        QVERIFY(events().loadAll().isEmpty());
        signIn(QStringLiteral("u2"));
        QCOMPARE(events().loadAll().size(), 1);
    }
};

NERBO_TEST_MAIN(TestSmallDaos)
#include "tst_smalldaos.moc"
