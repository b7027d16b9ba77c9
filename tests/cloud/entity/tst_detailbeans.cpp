/*
 * Checks how JSON replies become the record detail and the offline transcription entities. The
 * tests hand literal JSON to BeanFixture::parsed, which yields a fresh entity, and then compare
 * its fields, so nothing carries over from one test to the next. A slot whose name ends in _data
 * fills a table, and Qt Test runs the slot with the same base name once per row. Much of the input
 * is malformed on purpose: wrong types, missing keys and fractional numbers, which different
 * fields treat differently.
 */
#include "BeanFixture.h"

#include "cloud/entity/detail/CloudDetailEntity.h"
#include "cloud/entity/detail/ContentOfflineEntity.h"
#include "cloud/entity/detail/offlineCompleteEntity.h"
#include "support/TestMain.h"

// Record detail with its sentences, marks and to-do tree, and the offline transcription replies.
class TestDetailBeans : public QObject
{
    Q_OBJECT

private slots:
    void languages_data();
    void languages();
    void todoTreeIsTwoLevels();
    void todoFields_data();
    void todoFields();
    void sentencesWithMarks();
    void detailNumbersWholeOnly();
    void offlineReplies();
};

// The expected text is the languages array joined with commas. The single language key is only a
// fallback for an array that is empty, missing or of another type: with "language":"cn" and
// "languages":["en","ja"] the array wins and gives en,ja.
void TestDetailBeans::languages_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QString>("languages");

    QTest::newRow("two") << QByteArray(R"({"language":"cn","languages":["en","ja"]})") << QStringLiteral("en,ja");
    QTest::newRow("three") << QByteArray(R"({"languages":["en","ja","cn"]})") << QStringLiteral("en,ja,cn");
    QTest::newRow("one") << QByteArray(R"({"language":"cn","languages":["en"]})") << QStringLiteral("en");
    QTest::newRow("empty array") << QByteArray(R"({"language":"cn","languages":[]})") << QStringLiteral("cn");
    QTest::newRow("missing") << QByteArray(R"({"language":"cn"})") << QStringLiteral("cn");
    QTest::newRow("not an array") << QByteArray(R"({"language":"cn","languages":"en"})") << QStringLiteral("cn");
    // A non-text entry keeps its place as an empty string, so the joined text ends in a comma.
    QTest::newRow("non-text entry") << QByteArray(R"({"languages":["en",1]})") << QStringLiteral("en,");
}

void TestDetailBeans::languages()
{
    QFETCH(QByteArray, result);
    // The second argument names a column of the current row, so it must match the name given in
    // languages_data.
    QTEST(BeanFixture::parsed<CloudDetailEntity>(result).languages, "languages");
}

// Reading stops at the second level, so the grandchild below t1.1 is dropped. A sub-item that is
// not an object is kept as a default one, which is why t1 has two.
void TestDetailBeans::todoTreeIsTwoLevels()
{
    const CloudDetailEntity detail = BeanFixture::parsed<CloudDetailEntity>(R"({"todo_list":[
        {"id":"t1","text":"准备材料","check":1,"sort":1,"sub_list":[
            {"id":"t1.1","text":"打印","check":0,"sort":2,"sub_list":[{"id":"t1.1.1","text":"grandchild"}]},
            "not an object"]},
        {"id":"t2"}]})");
    QCOMPARE(detail.todo_list.size(), 2);
    const CloudTodoSection &first = detail.todo_list.at(0);
    QCOMPARE(first.text, QStringLiteral("准备材料"));
    QVERIFY(first.check);
    QCOMPARE(first.sub_list.size(), 2);
    QCOMPARE(first.sub_list.at(0).id, QStringLiteral("t1.1"));
    QCOMPARE(first.sub_list.at(0).sort, qint16(2));
    QVERIFY(first.sub_list.at(0).sub_list.isEmpty());
    QVERIFY(first.sub_list.at(1).id.isEmpty());
    QVERIFY(detail.todo_list.at(1).sub_list.isEmpty());
}

// check becomes true for the number 1 only; the boolean true, the number 2 and the text "1" all
// give false.
void TestDetailBeans::todoFields_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("check");
    QTest::addColumn<qint16>("sort");

    QTest::newRow("check 1") << QByteArray(R"({"check":1,"sort":3})") << true << qint16(3);
    QTest::newRow("check true") << QByteArray(R"({"check":true,"sort":-3})") << false << qint16(-3);
    QTest::newRow("check 2") << QByteArray(R"({"check":2})") << false << qint16(0);
    QTest::newRow("check text") << QByteArray(R"({"check":"1"})") << false << qint16(0);
    // 70000 does not fit in 16 bits; 70000 - 65536 leaves 4464.
    QTest::newRow("sort low 16 bits") << QByteArray(R"({"sort":70000})") << false << qint16(4464);
    // A fraction makes the whole value 0; it is not cut down to 1.
    QTest::newRow("sort fractional") << QByteArray(R"({"sort":1.5})") << false << qint16(0);
}

void TestDetailBeans::todoFields()
{
    QFETCH(QByteArray, item);
    // The same rules hold for an item and for a sub-item.
    const QByteArray detail = "{\"todo_list\":[{\"sub_list\":[" + item + "]," + item.mid(1) + "]}";
    const CloudDetailEntity parsed = BeanFixture::parsed<CloudDetailEntity>(detail);
    QCOMPARE(parsed.todo_list.size(), 1);
    QCOMPARE(parsed.todo_list.first().sub_list.size(), 1);
    for (const CloudTodoSection &todo : {parsed.todo_list.first(), parsed.todo_list.first().sub_list.first()}) {
        QTEST(todo.check, "check");
        QTEST(todo.sort, "sort");
    }
}

// Four entries in mark_list give four marks. A bound that is missing, fractional or text reads as
// 0, and so do both bounds of the entry 7, which is no object.
void TestDetailBeans::sentencesWithMarks()
{
    const CloudDetailEntity detail = BeanFixture::parsed<CloudDetailEntity>(R"({"text_section_list":[
        {"content":"大家好","role_id":"1","start_time":1200.9,"end_time":3400,"summary":true,
         "mark_list":[{"begin_index":0,"end_index":2},{},{"begin_index":1.5,"end_index":"3"},7]},
        {"content":"second","summary":1}]})");
    QCOMPARE(detail.text_section_list.size(), 2);
    const CloudTextSection &first = detail.text_section_list.at(0);
    QCOMPARE(first.content, QStringLiteral("大家好"));
    // A start time loses only its fraction, unlike the mark bounds, where 1.5 reads as 0.
    QCOMPARE(first.start_time, qint64(1200));
    QVERIFY(first.summary);
    const QList<MarkIndex> expected{MarkIndex(0, 2), MarkIndex(0, 0), MarkIndex(0, 0), MarkIndex(0, 0)};
    QCOMPARE(first.mark_list, expected);
    // Here the number 1 does not count as true, the reverse of check in a to-do item.
    QVERIFY(!detail.text_section_list.at(1).summary);
    QVERIFY(detail.text_section_list.at(1).mark_list.isEmpty());
}

void TestDetailBeans::detailNumbersWholeOnly()
{
    const CloudDetailEntity detail = BeanFixture::parsed<CloudDetailEntity>(
        R"({"record_type":2.9,"only_record":1,"transfer_count":3,"update_time":1700000000000.9,"summary":"摘要"})");
    QCOMPARE(detail.record_type, 0);
    QCOMPARE(detail.only_record, 1);
    QCOMPARE(detail.transfer_count, 3);
    QCOMPARE(detail.update_time, qint64(1700000000000));
    QCOMPARE(detail.summary, QStringLiteral("摘要"));
}

void TestDetailBeans::offlineReplies()
{
    const ContentOfflineEntity content = BeanFixture::parsed<ContentOfflineEntity>(
        R"({"record_id":"r1","transfer_used":120,"need_offline":1,"update_time":1700000000000})");
    // The full text is compared, so renaming or reordering a field in toString fails here.
    QCOMPARE(content.toString(),
             QStringLiteral("ContentOfflineEntity { record_id=r1 update_time=1700000000000 transfer_used=120 need_offline=1 }"));

    // status is taken from text only; the number 1 leaves it empty.
    QCOMPARE(BeanFixture::parsed<offlineCompleteEntity>(R"({"status":"1"})").status, QStringLiteral("1"));
    QVERIFY(BeanFixture::parsed<offlineCompleteEntity>(R"({"status":1})").status.isEmpty());
}

// The .moc include below is needed because a Q_OBJECT class is defined in a .cpp file; without it
// the meta-object code would be missing at link time.
NERBO_TEST_MAIN(TestDetailBeans)
#include "tst_detailbeans.moc"
