/*
 * Checks how sentences are stored, ordered, edited, replaced and renamed through the DAO, using a
 * database that init opens and cleanup closes around every test function and data row. Tests build
 * entities with the sentence helper, write them through dao() and read them back with load or
 * loadByRecord, so each check covers the write and the read together. The role tests also insert a
 * record, because renaming depends on the type of the record that owns the sentences.
 */
#include "StoreFixture.h"
#include "store/db/Dbmanager.h"
#include "support/TestMain.h"

using namespace StoreFixture;

namespace {

// Fills just the key fields and the start time; all other fields keep the entity defaults, so
// tests can tell an unset column from a written one.
SentenceEntity sentence(const QString &recordId, const QString &sentenceId, const QString &start = QString())
{
    SentenceEntity s;
    s.RECORDID = recordId;
    s.SENTENCEID = sentenceId;
    // Joins the two ids with an underscore, so record "r" and sentence "1" give "r_1", the key
    // that the tests later pass to load and update.
    s.ID = recordId + QLatin1Char('_') + sentenceId;
    s.STARTTIME = start;
    return s;
}

// Keeps the order of the loaded list, so comparing the result checks the sorting as well as which
// rows came back.
QStringList sentenceIds(const QList<SentenceEntity> &sentences)
{
    QStringList list;
    for (const SentenceEntity &s : sentences)
        list << s.SENTENCEID;
    return list;
}

} // namespace

class TestSentenceDao : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Dbmanager> m_db;
    // Asks m_db for a DAO on every call, so it may be used only between init and cleanup, while
    // the database is open.
    SentenceDAO dao() const { return m_db->sentenceDAO(QStringLiteral("main"), false); }

private slots:
    void init()
    {
        m_db = openFreshDatabase();
        // Qt Test skips the test function when init fails, which keeps dao() from dereferencing a
        // null pointer.
        QVERIFY(m_db);
    }
    void cleanup() { closeDatabase(m_db); }

    void ordersByNumericStartTime()
    {
        // Start times are stored as text but must sort as numbers: text order would put "10"
        // before "2". The 2.5 row is inserted ahead of the 2 row, so cutting off fractions could
        // leave them in the wrong order. "x1" has no leading number and sorts first, like zero.
        // The row of record "other" must not appear.
        dao().insertList({sentence("r", "a", "10"), sentence("r", "b", "9"), sentence("r", "c", "3"),
                          sentence("r", "d", "2.5"), sentence("r", "e", "2"), sentence("r", "f", "x1"),
                          sentence("other", "g", "1")});
        QCOMPARE(sentenceIds(dao().loadByRecord(QStringLiteral("r"))), (QStringList{"f", "e", "d", "c", "b", "a"}));
    }

    // The first save of r_1 inserts the row and later saves update it. An update must leave alone
    // the columns that an edit doesn't carry, or editing the text would wipe the role name,
    // translation and marks.
    void saveUpdatesOnlyEditColumns()
    {
        SentenceEntity s = sentence("r", "1", "100");
        s.CONTENT = QStringLiteral("first");
        s.ROLEID = QStringLiteral("2");
        s.ROLENAME = QStringLiteral("Bo");
        s.TRANSLATION = QStringLiteral("premier");
        s.marks = {MarkIndex(0, 2)};
        QVERIFY(dao().save(s));

        // Role, translation and marks stay unset here, so the values checked after the save can
        // come only from the first one.
        SentenceEntity edit = sentence("r", "1", "150");
        // The apostrophe would end an SQL string literal early if the text were pasted into the
        // statement unescaped.
        edit.CONTENT = QStringLiteral("edited, it's");
        QVERIFY(dao().save(edit));
        const SentenceEntity stored = dao().load(QStringLiteral("r_1"));
        QCOMPARE(stored.CONTENT, QStringLiteral("edited, it's"));
        QCOMPARE(stored.STARTTIME, QStringLiteral("150"));
        QCOMPARE(stored.ROLENAME, QStringLiteral("Bo"));
        QCOMPARE(stored.TRANSLATION, QStringLiteral("premier"));
        QCOMPARE(stored.marks, (QList<MarkIndex>{MarkIndex(0, 2)}));

        // An edit with a role set does write it, in contrast to the previous save, where the empty
        // role left "Bo" in place.
        edit.ROLEID = QStringLiteral("3");
        QVERIFY(dao().save(edit));
        QCOMPARE(dao().load(QStringLiteral("r_1")).ROLEID, QStringLiteral("3"));
        // An unknown id yields an entity with an empty ID, which is how callers tell that nothing
        // was found.
        QVERIFY(dao().load(QStringLiteral("missing")).ID.isEmpty());
        // Updating with no columns reports failure even though the row r_1 exists.
        QVERIFY(!dao().update(QStringLiteral("r_1"), {}));
    }

    void removeBySentenceIdStaysInItsRecord()
    {
        // Both records hold a sentence "7", stored as a_7 and b_7, so a removal that matched on
        // the sentence id alone would delete both.
        dao().insertList({sentence("a", "7"), sentence("b", "7")});
        QVERIFY(dao().removeBySentenceId(QStringLiteral("a"), QStringLiteral("7")));
        QVERIFY(dao().loadByRecord(QStringLiteral("a")).isEmpty());
        QCOMPARE(dao().loadByRecord(QStringLiteral("b")).size(), 1);
        dao().removeByRecord(QStringLiteral("b"));
        QVERIFY(dao().loadByRecord(QStringLiteral("b")).isEmpty());
    }

    void replaceByRecordIsAllOrNothing()
    {
        dao().insertList({sentence("r", "1", "1"), sentence("r", "2", "2"), sentence("other", "1", "1")});
        // Sentences 1 and 2 go and 3 and 4 come in, while the sentence "1" of the other record
        // stays.
        QVERIFY(dao().replaceByRecord(QStringLiteral("r"), {sentence("r", "3", "3"), sentence("r", "4", "4")}));
        QCOMPARE(sentenceIds(dao().loadByRecord(QStringLiteral("r"))), (QStringList{"3", "4"}));
        QCOMPARE(dao().loadByRecord(QStringLiteral("other")).size(), 1);

        // A failing insert (the same row twice) leaves the stored sentences as they were.
        QVERIFY(!dao().replaceByRecord(QStringLiteral("r"), {sentence("r", "5", "5"), sentence("r", "5", "6")}));
        // Both refused rows have the key r_5. Finding 3 and 4 again, and no 5, shows that the
        // removal and the first insert were undone together.
        QCOMPARE(sentenceIds(dao().loadByRecord(QStringLiteral("r"))), (QStringList{"3", "4"}));
        // An empty list is a valid replacement: it succeeds and leaves the record without
        // sentences.
        QVERIFY(dao().replaceByRecord(QStringLiteral("r"), {}));
        QVERIFY(dao().loadByRecord(QStringLiteral("r")).isEmpty());
    }

    void roleNames_data()
    {
        QTest::addColumn<int>("recordType");
        QTest::addColumn<QStringList>("renamed");
        // Role "1" belongs to both m1 (mic) and s1 (speaker). Type 0 limits the rename to s1,
        // while type 1 renames both; s2 has role "2" and is never expected here.
        QTest::newRow("call record: speaker side only") << 0 << QStringList{"s1"};
        QTest::newRow("other record: every side") << 1 << QStringList{"m1", "s1"};
    }
    void roleNames()
    {
        QFETCH(int, recordType);
        QFETCH(QStringList, renamed);
        RecordEntity r;
        r.ID = QStringLiteral("r");
        r.USERID = QStringLiteral("u1");
        r.RECORDTYPE = recordType;
        // updateRoleName receives no record type, so the record has to be stored first for the
        // type to have an effect.
        QVERIFY(m_db->recordDAO(QStringLiteral("main"), false).insert(r));
        SentenceEntity mic = sentence("r", "m1");
        mic.SOURCE = QStringLiteral("mic");
        mic.ROLEID = QStringLiteral("1");
        SentenceEntity speaker = sentence("r", "s1");
        speaker.SOURCE = QStringLiteral("speaker");
        speaker.ROLEID = QStringLiteral("1");
        SentenceEntity otherRole = sentence("r", "s2");
        otherRole.SOURCE = QStringLiteral("speaker");
        otherRole.ROLEID = QStringLiteral("2");
        dao().insertList({mic, speaker, otherRole});

        const QString name = QStringLiteral("D'Arcy");
        dao().updateRoleName(QStringLiteral("r"), QStringLiteral("1"), name);
        QStringList got;
        for (const SentenceEntity &s : dao().loadByRecord(QStringLiteral("r"))) {
            if (s.ROLENAME == name)
                got << s.SENTENCEID;
        }
        // The sentences have no start times to order them, so the ids are sorted to match the
        // expected list.
        got.sort();
        QCOMPARE(got, renamed);

        // This call takes no role id: it reaches s2, whose role differs from the one renamed
        // above, but must leave the mic sentence alone.
        dao().updateSpeakerRoleName(QStringLiteral("r"), QStringLiteral("Them"));
        QCOMPARE(dao().load(QStringLiteral("r_s2")).ROLENAME, QStringLiteral("Them"));
        QVERIFY(dao().load(QStringLiteral("r_m1")).ROLENAME != QStringLiteral("Them"));
    }

    void roleNameOfAnUnsetRole()
    {
        // Signed out, with a sentence whose role was never set: both are the empty text.
        signIn(QString());
        RecordEntity r;
        r.ID = QStringLiteral("r");
        r.RECORDTYPE = 1;
        QVERIFY(m_db->recordDAO(QStringLiteral("main"), false).insert(r));
        SentenceEntity unset = sentence("r", "1");
        SentenceEntity other = sentence("r", "2");
        other.ROLEID = QStringLiteral("2");
        dao().insertList({unset, other});
        // A null role has to match the sentence whose role was never set, and must not spread to
        // the one with role "2".
        dao().updateRoleName(QStringLiteral("r"), QString(), QStringLiteral("Me"));
        QCOMPARE(dao().load(QStringLiteral("r_1")).ROLENAME, QStringLiteral("Me"));
        QVERIFY(dao().load(QStringLiteral("r_2")).ROLENAME.isEmpty());
    }
};

NERBO_TEST_MAIN(TestSentenceDao)
#include "tst_sentencedao.moc"
