/*
 * Checks how a record moves between database rows, its own fields and the JSON built for syncing.
 * One fully filled row feeds most tests: it's read with fromRow, then written out again as all
 * columns, as the sync columns or as JSON. Smaller cases cover number parsing, absent columns and
 * odd language lists. No database is opened, since rows are plain maps from column names to text.
 */
#include "store/entity/RecordEntity.h"
#include "store/entity/RecordSyncEntity.h"
#include "support/TestMain.h"

namespace {

// Every column of t_record, as a row of a fully filled record.
RowMap fullRow()
{
    // Each text column holds its own name plus "-value", so two columns swapped in reading or
    // writing show up as a mismatch.
    RowMap row;
    const char *texts[] = {"ID", "TITLE", "SUBTITLE", "ENDTIME", "FILEPATHMIC", "FILEPATHSPEAKER", "FILEPATH",
                           "FILEPATHMP3", "ADDRESS", "MOBILE", "MORELANGUAGE", "TARLANGUAGE", "HEADSETMODEL",
                           "CATEGORYID", "UPDATETIMELOCAL", "BUSINESS", "REMOTEID", "OSSID", "TRANSOSSID",
                           "FILEURL", "USERID", "DELETE_TIME", "REMAIN_TIME", "SUMMARY", "IMGOSSID", "IMGURL"};
    for (const char *c : texts)
        row.insert(QLatin1String(c), QLatin1String(c) + QStringLiteral("-value"));
    // The times must be numeric text because the JSON turns the creation time into a number.
    row.insert(QStringLiteral("CREATETIME"), QStringLiteral("1700000000123"));
    row.insert(QStringLiteral("UPDATETIME"), QStringLiteral("1700000009999"));
    // The doubled and trailing commas send empty parts through the splitting of the language list.
    row.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh-CN,,en-US,"));
    // The integer columns are numbered from 1 in list order, which makes HAS_SUMMARY 15 and
    // RECYCLE_FLAG 16. Inserting a name earlier in the list shifts these values, and rowRoundTrip
    // and the golden file depend on them.
    int n = 1;
    const char *ints[] = {"FILESIZEMIC", "FILESIZESPEAKER", "FILESIZE", "FILESIZEMP3", "DURATION", "UPLOADSTATE",
                          "RECORDTYPE", "CALLTYPE", "HASROLESEPARATION", "ROLESIZE", "ONLYRECORD",
                          "LOCALUPLOADSTATE", "DELETE_FLAG", "TRANSFER_COUNT", "HAS_SUMMARY", "RECYCLE_FLAG"};
    for (const char *c : ints)
        row.insert(QLatin1String(c), QString::number(n++));
    return row;
}

// Returns an empty object when the file is absent, unreadable or not a JSON object, so callers
// must check for that before comparing.
QJsonObject readGolden(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("data/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestRecordEntity : public QObject
{
    Q_OBJECT
private slots:
    void defaultsAreZeroAndEmpty()
    {
        const RecordEntity r;
        QCOMPARE(r.TRANSFER_COUNT, 0);
        QCOMPARE(r.HAS_SUMMARY, 0);
        QVERIFY(r.ID.isEmpty());
        // Qt distinguishes a null string from an empty one, and a null QString is bound as SQL
        // NULL. The two update times must therefore start out non-null.
        QVERIFY(!r.UPDATETIME.isNull());
        QVERIFY(!r.UPDATETIMELOCAL.isNull());
    }

    void rowRoundTrip()
    {
        RecordEntity r;
        r.fromRow(fullRow());
        QCOMPARE(r.HAS_SUMMARY, 15);
        QCOMPARE(r.RECYCLE_FLAG, 16);
        QCOMPARE(r.TRANSOSSID, QStringLiteral("TRANSOSSID-value"));

        RowMap columns;
        r.toColumnMap(columns);
        // fullRow has 45 columns: 26 texts, three set one by one and 16 integers. The three
        // checked below are read from a row but never written back, which leaves 42.
        QCOMPARE(columns.size(), 42);
        QVERIFY(!columns.contains(QStringLiteral("HAS_SUMMARY")));
        QVERIFY(!columns.contains(QStringLiteral("IMGOSSID")));
        QVERIFY(!columns.contains(QStringLiteral("IMGURL")));
        RowMap expected = fullRow();
        expected.remove(QStringLiteral("HAS_SUMMARY"));
        expected.remove(QStringLiteral("IMGOSSID"));
        expected.remove(QStringLiteral("IMGURL"));
        // Comparing whole maps also proves that the integers return to the same text and that
        // LANGUAGE keeps its stray commas.
        QCOMPARE(columns, expected);
    }

    void integersReadAsBaseTen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << 42;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("empty") << "" << 0;
        // The entire text must be a number: "12ab" gives 0, not the leading 12.
        QTest::newRow("not a number") << "12ab" << 0;
        // Automatic base detection would read this as 16; base ten rejects it and gives 0.
        QTest::newRow("hex is not base ten") << "0x10" << 0;
    }
    void integersReadAsBaseTen()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        RecordEntity r;
        r.fromRow({{QStringLiteral("DURATION"), text}});
        QCOMPARE(r.DURATION, value);
    }

    void missingHasSummaryReadsZero()
    {
        RecordEntity r;
        // Starts at 1 so that the final 0 must come from fromRow: an absent column resets the
        // field and doesn't keep the old value.
        r.HAS_SUMMARY = 1;
        r.fromRow({{QStringLiteral("ID"), QStringLiteral("9")}});
        QCOMPARE(r.HAS_SUMMARY, 0);
    }

    void syncColumnsKeepRecycleDatesUnlessSet()
    {
        RecordEntity r;
        r.fromRow(fullRow());
        RowMap columns;
        r.toSyncColumnMap(columns);
        // These 21 names are the full set for syncing. File paths and upload states, for example,
        // stay out, so applying the map can't overwrite them.
        const QStringList expected = {"ID", "TITLE", "SUBTITLE", "CREATETIME", "FILESIZEMP3", "DURATION", "ADDRESS",
                                      "HEADSETMODEL", "RECORDTYPE", "CALLTYPE", "HASROLESEPARATION", "ROLESIZE",
                                      "CATEGORYID", "UPDATETIME", "REMOTEID", "FILEURL", "USERID", "DELETE_TIME",
                                      "REMAIN_TIME", "RECYCLE_FLAG", "SUMMARY"};
        // Both lists are sorted because just the set of names matters, not the order in which the
        // map returns them.
        QStringList keys = columns.keys();
        keys.sort();
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(keys, sortedExpected);

        // Empty recycle dates are left out and not written as empty text, so an update made from
        // this map keeps the stored dates. 21 columns become 19.
        r.DELETE_TIME.clear();
        r.REMAIN_TIME.clear();
        // Without clearing, the two date columns from the first call could still be in the map and
        // hide the difference.
        columns.clear();
        r.toSyncColumnMap(columns);
        QVERIFY(!columns.contains(QStringLiteral("DELETE_TIME")));
        QVERIFY(!columns.contains(QStringLiteral("REMAIN_TIME")));
        QCOMPARE(columns.size(), expected.size() - 2);
    }

    void cloudJsonOfFullFixtureMatchesGolden()
    {
        RecordEntity r;
        r.fromRow(fullRow());
        // The contact name isn't among the row's columns, so it has to be set separately to be
        // covered by the JSON.
        r.contactName = QStringLiteral("联系人");
        SentenceEntity first;
        first.SENTENCEID = QStringLiteral("1");
        first.PARAGRAPHID = QStringLiteral("2");
        first.STARTTIME = QStringLiteral("1500");
        first.ENDTIME = QStringLiteral("3200");
        first.ROLEID = QStringLiteral("1");
        first.ROLENAME = QStringLiteral("Speaker 1");
        first.CONTENT = QStringLiteral("你好 \"world\"");
        first.SUMMARY = true;
        first.SOURCE = QStringLiteral("mic");
        first.SESSIONID = QStringLiteral("s-1");
        first.SRCLANGUAGE = QStringLiteral("zh-CN");
        first.TARLANGUAGE = QStringLiteral("en-US");
        first.TRANSLATION = QStringLiteral("hello");
        first.marks = {MarkIndex(2, 5), MarkIndex(9, 9)};
        // Most fields stay unset and the start time isn't a number, so this sentence covers the
        // fallback values, next to the fully filled first one.
        SentenceEntity second;
        second.SENTENCEID = QStringLiteral("2");
        second.STARTTIME = QStringLiteral("not a number");
        second.SOURCE = QStringLiteral("speaker");
        const QJsonObject json = RecordSyncEntity(r, {first, second}).toJson();
        const QJsonObject golden = readGolden(QStringLiteral("record_sync.json"));
        // Catches a golden file that wasn't found or parsed, which would otherwise look like a
        // difference in the JSON.
        QVERIFY(!golden.isEmpty());
        // Prints the JSON in full on a mismatch, so it can be compared with the golden file.
        if (json != golden)
            qWarning().noquote() << QJsonDocument(json).toJson();
        QCOMPARE(json, golden);
    }

    void languagesAndTimes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("createTime");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<qint64>("time");
        QTest::newRow("two codes") << "zh-CN,en-US" << "1700000000000" << QStringList{"zh-CN", "en-US"}
                                   << qint64(1700000000000);
        // Splitting at the four commas gives five parts, three of them empty. Those are dropped
        // from the languages array, but the language text itself is passed on unchanged.
        QTest::newRow("doubled and trailing commas") << ",zh-CN,,en-US," << "" << QStringList{"zh-CN", "en-US"}
                                                     << qint64(0);
        // An empty language gives an empty array, not one holding an empty string, and a creation
        // time that isn't a number becomes 0.
        QTest::newRow("empty") << "" << "abc" << QStringList() << qint64(0);
    }
    void languagesAndTimes()
    {
        QFETCH(QString, language);
        QFETCH(QString, createTime);
        QFETCH(QStringList, languages);
        QFETCH(qint64, time);
        RecordEntity r;
        r.LANGUAGE = language;
        r.CREATETIME = createTime;
        const QJsonObject json = RecordSyncEntity(r, {}).toJson();
        QCOMPARE(json.value(QStringLiteral("language")).toString(), language);
        QCOMPARE(json.value(QStringLiteral("languages")).toArray(), QJsonArray::fromStringList(languages));
        // Read as a 64-bit number because a time in milliseconds such as 1700000000000 doesn't fit
        // in an int.
        QCOMPARE(json.value(QStringLiteral("call_record_time")).toVariant().toLongLong(), time);
        QCOMPARE(json.value(QStringLiteral("call_record_details")).toArray(), QJsonArray());
        // The fallback of -1 separates a missing key from a real 0, so both offline keys must be
        // present.
        QCOMPARE(json.value(QStringLiteral("need_offline")).toInt(-1), 0);
        QCOMPARE(json.value(QStringLiteral("had_offline")).toInt(-1), 0);
    }

    void travelsInVariant()
    {
        RecordEntity r;
        r.ID = QStringLiteral("77");
        // QVariant needs the record registered as a metatype under its plain name, and the value
        // must come back with its fields intact.
        const QVariant v = QVariant::fromValue(r);
        QCOMPARE(QString::fromLatin1(v.typeName()), QStringLiteral("RecordEntity"));
        QCOMPARE(v.value<RecordEntity>().ID, QStringLiteral("77"));
    }
};

NERBO_TEST_MAIN(TestRecordEntity)
#include "tst_recordentity.moc"
