/*
 * Checks how a sentence is turned into database columns, a reduced set of edit columns, sync JSON
 * and a QObject for display. Marks get the closest look, since a whole list is packed into one
 * text column and parsed again on reading. Another group of cases reuses one column map for
 * several sentences and makes sure that copies sharing its data don't change. Everything runs on
 * in-memory values, without a database.
 */
#include "store/entity/SentenceDisplayEntity.h"
#include "store/entity/SentenceEntity.h"
#include "store/entity/SentenceSyncEntity.h"
#include "support/TestMain.h"

// The test data tables store marks in QVariants, so the type must be declared before the first
// addColumn or QFETCH that uses it.
Q_DECLARE_METATYPE(QList<MarkIndex>)

class TestSentenceEntity : public QObject
{
    Q_OBJECT
private slots:
    void markListText_data()
    {
        QTest::addColumn<QList<MarkIndex>>("marks");
        QTest::addColumn<QString>("text");
        // No marks are stored as empty text, not as "[]".
        QTest::newRow("none") << QList<MarkIndex>() << "";
        // The text is compact JSON with begin_index ahead of end_index; the comparison is on the
        // exact string, so blanks or another key order would fail.
        QTest::newRow("two") << QList<MarkIndex>{MarkIndex(2, 5), MarkIndex(9, 9)}
                             << "[{\"begin_index\":2,\"end_index\":5},{\"begin_index\":9,\"end_index\":9}]";
        QTest::newRow("negative") << QList<MarkIndex>{MarkIndex(-1, 0)} << "[{\"begin_index\":-1,\"end_index\":0}]";
    }
    void markListText()
    {
        QFETCH(QList<MarkIndex>, marks);
        QFETCH(QString, text);
        SentenceEntity s;
        s.RECORDID = QStringLiteral("42");
        s.SENTENCEID = QStringLiteral("7");
        s.marks = marks;
        RowMap columns;
        s.toColumnMap(columns);
        QCOMPARE(columns.value(QStringLiteral("MARKLIST")), text);
        // Reads the produced columns into a new entity, so the marks can come only from the stored
        // text.
        SentenceEntity back;
        back.fromRow(columns);
        QCOMPARE(back.marks, marks);
    }

    void markListParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<MarkIndex>>("marks");
        // Broken JSON gives an empty list and no error, so a damaged column doesn't stop the
        // sentence from loading.
        QTest::newRow("not json") << "[{begin" << QList<MarkIndex>();
        QTest::newRow("object instead of array") << "{\"begin_index\":1,\"end_index\":2}" << QList<MarkIndex>();
        // A missing end counts as 0, which gives the mark (3, 0) even though its end lies before
        // its start.
        QTest::newRow("missing end") << "[{\"begin_index\":3}]" << QList<MarkIndex>{MarkIndex(3, 0)};
        QTest::newRow("blanks allowed") << "[ {\"begin_index\": 1, \"end_index\": 4} ]"
                                        << QList<MarkIndex>{MarkIndex(1, 4)};
    }
    void markListParsing()
    {
        QFETCH(QString, text);
        QFETCH(QList<MarkIndex>, marks);
        QCOMPARE(SentenceEntity::parseMarkList(text), marks);
    }

    void columnMapKeyAndFlags()
    {
        SentenceEntity s;
        // The ID column is built from the record and sentence ids, here "42_7", so an outdated ID
        // in the entity is never stored.
        s.ID = QStringLiteral("stale");
        s.RECORDID = QStringLiteral("42");
        s.SENTENCEID = QStringLiteral("7");
        s.SUMMARY = true;
        RowMap columns;
        s.toColumnMap(columns);
        QCOMPARE(columns.size(), 17);
        QCOMPARE(columns.value(QStringLiteral("ID")), QStringLiteral("42_7"));
        QCOMPARE(columns.value(QStringLiteral("SUMMARY")), QStringLiteral("1"));

        SentenceEntity read;
        // Only "1" reads as true; "2" gives false although it's a nonzero number.
        read.fromRow({{QStringLiteral("SUMMARY"), QStringLiteral("2")}, {QStringLiteral("ID"), QStringLiteral("42_7")}});
        QVERIFY(!read.SUMMARY);
        QCOMPARE(read.ID, QStringLiteral("42_7"));
        read.fromRow({{QStringLiteral("SUMMARY"), QStringLiteral("1")}});
        QVERIFY(read.SUMMARY);
    }

    // Each row is a map as it might look before being filled again. The cases vary its size, its
    // column names and whether its data is shared, because any shortcut for overwriting existing
    // entries must give the same result as plain inserts.
    void aReusedColumnMapHoldsOnlyTheLatestSentence_data()
    {
        QTest::addColumn<RowMap>("before");
        SentenceEntity first;
        // The old ID is much longer than the "42_7" that replaces it, so leftover characters would
        // show if the text were overwritten in place.
        first.RECORDID = QStringLiteral("record-with-a-long-id");
        first.SENTENCEID = QStringLiteral("123456");
        first.CONTENT = QStringLiteral("the first sentence");
        first.TRANSLATION = QStringLiteral("erste");
        first.SUMMARY = true;
        first.marks = {MarkIndex(1, 3)};
        RowMap filled;
        first.toColumnMap(filled);
        QTest::newRow("filled by another sentence") << filled;
        // Qt containers share their data until one copy is changed, so writing to this map must
        // not reach the other.
        RowMap shared = filled;
        QTest::newRow("shared with a copy") << shared;
        RowMap extra = filled;
        extra.insert(QStringLiteral("EXTRA"), QStringLiteral("kept"));
        QTest::newRow("one more column") << extra;
        // One column is removed and another added, so the number of entries is the same as for a
        // normal map. A check of the size alone would wrongly accept it.
        RowMap fewer = filled;
        fewer.remove(QStringLiteral("CONTENT"));
        fewer.insert(QStringLiteral("OTHER"), QStringLiteral("kept"));
        QTest::newRow("a column swapped for another") << fewer;
        // Builds each key from its characters, which gives it separate storage. The names are
        // equal but their memory isn't, so comparing addresses can't recognise them.
        RowMap ownKeys;
        for (auto it = filled.cbegin(); it != filled.cend(); ++it)
            ownKeys.insert(QString(it.key().constData(), it.key().size()), it.value());
        QTest::newRow("same names, keys of its own") << ownKeys;
        QTest::newRow("empty") << RowMap();
    }
    void aReusedColumnMapHoldsOnlyTheLatestSentence()
    {
        QFETCH(RowMap, before);
        // Shares its data with before until one of them is written to, which makes it the copy
        // that must stay unchanged.
        const RowMap kept = before;
        const QString keptId = kept.value(QStringLiteral("ID"));
        // A deep copy of the text: keptId may share its storage with the map, so it couldn't serve
        // as an independent reference.
        const QString keptIdText(keptId.constData(), keptId.size());
        SentenceEntity s;
        s.RECORDID = QStringLiteral("42");
        s.SENTENCEID = QStringLiteral("7");
        s.CONTENT = QStringLiteral("second");
        s.SOURCE = QStringLiteral("mic");
        RowMap fresh;
        s.toColumnMap(fresh);
        // Expected is the old map with the new columns laid over it. Foreign columns such as EXTRA
        // stay, and every sentence column takes its new value, even an empty one.
        RowMap expected = before;
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            expected.insert(it.key(), it.value());

        s.toColumnMap(before);
        QCOMPARE(before, expected);
        QCOMPARE(before.value(QStringLiteral("ID")), QStringLiteral("42_7"));
        // The earlier sentence had a mark and this one has none, so the old text must be emptied
        // and not left behind.
        QCOMPARE(before.value(QStringLiteral("MARKLIST")), QString());
        // A copy taken before keeps its values.
        QCOMPARE(kept.value(QStringLiteral("ID")), keptIdText);
        // Also checks the string taken out of the map, which would change if its shared text were
        // written in place.
        QCOMPARE(keptId, keptIdText);
    }

    void editColumnsCarryRoleOnlyWhenSet()
    {
        SentenceEntity s;
        s.CONTENT = QStringLiteral("edited");
        RowMap columns;
        s.toEditColumnMap(columns);
        QStringList keys = columns.keys();
        keys.sort();
        // With neither role id nor role name set, both role columns are left out, so an edit can't
        // clear the stored role.
        QCOMPARE(keys, (QStringList{"CONTENT", "ENDTIME", "PARAGRAPHID", "STARTTIME", "WP"}));
        // Setting the name alone brings in both role columns, so the role id is written as well,
        // even though it's empty here.
        s.ROLENAME = QStringLiteral("Ann");
        columns.clear();
        s.toEditColumnMap(columns);
        QVERIFY(columns.contains(QStringLiteral("ROLEID")));
        QCOMPARE(columns.value(QStringLiteral("ROLENAME")), QStringLiteral("Ann"));
    }

    void syncJsonOfEmptySentence()
    {
        SentenceEntity s;
        s.STARTTIME = QStringLiteral("12");
        const QJsonObject json = SentenceSyncEntity(s).toJson();
        // An unset text becomes an empty JSON string, not null, while an unset paragraph id
        // becomes the number 0.
        QCOMPARE(json.value(QStringLiteral("netstat")), QJsonValue(QString()));
        QCOMPARE(json.value(QStringLiteral("paragraph_id")), QJsonValue(0));
        QCOMPARE(json.value(QStringLiteral("start_time")).toInt(), 12);
        QCOMPARE(json.value(QStringLiteral("mark_list")), QJsonValue(QJsonArray()));
        QCOMPARE(json.value(QStringLiteral("summary")), QJsonValue(false));
        // The sentence JSON doesn't name its record.
        QVERIFY(!json.contains(QStringLiteral("record_id")));
    }

    void displayEntityDefaultsAndCopies()
    {
        // Declared before its child on purpose: locals are destroyed in reverse order, so the
        // child goes first and detaches. The other way round, the parent would delete an object on
        // the stack.
        QObject parent;
        SentenceDisplayEntity e(&parent);
        QCOMPARE(e.paragraphId, -1);
        QVERIFY(!e.fromMicrophone);
        // The content must be empty but not null, which Qt treats as different states.
        QVERIFY(!e.content.isNull() && e.content.isEmpty());
        QVERIFY(e.marks.isEmpty());
        QCOMPARE(e.startTime, 0);

        e.content = QStringLiteral("text");
        e.marks.insert(1, 3);
        const SentenceDisplayEntity copy(e);
        // A copy takes the values but no parent, so it isn't owned by the object that owns the
        // original.
        QCOMPARE(copy.parent(), nullptr);
        QCOMPARE(copy.content, e.content);
        QCOMPARE(copy.marks, e.marks);

        QObject other;
        SentenceDisplayEntity assigned(&other);
        assigned = e;
        // Assignment replaces the values and leaves the target with its own parent.
        QCOMPARE(assigned.parent(), &other);
        QCOMPARE(assigned.content, QStringLiteral("text"));
        QCOMPARE(QString::fromLatin1(QVariant::fromValue(copy).typeName()), QStringLiteral("SentenceDisplayEntity"));
    }
};

NERBO_TEST_MAIN(TestSentenceEntity)
#include "tst_sentenceentity.moc"
