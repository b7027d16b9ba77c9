/*
 * Checks when the transcription quota counts as used up, how a package group is read and printed,
 * and how translated texts gather over several replies. The quota test also captures the log,
 * because the decision is expected to leave a line with the numbers it was based on.
 */
#include "BeanFixture.h"

#include "cloud/entity/quota/TransferPackageBean.h"
#include "cloud/entity/quota/TranslateBean.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

// The transcription package with its quotas, and translated texts.
class TestQuotaBeans : public QObject
{
    Q_OBJECT

private slots:
    void transInsufficient_data();
    void transInsufficient();
    void packageGroup();
    void translatedTextsAppend();
};

// Time is insufficient once used reaches total: 599 of 600 is still enough, 600 of 600 is not. A
// total of -1 lifts the limit, however much was used. A total of 0 counts as reached from the
// start, and a reply without a group gives the same answer.
void TestQuotaBeans::transInsufficient_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("insufficient");

    // Each arg call replaces the lowest marker left, so total has to come first: group(600, 599)
    // sets transfer_time_total to 600 and transfer_time_used to 599.
    auto group = [](int total, int used) {
        return QStringLiteral(R"({"current_group":{"transfer_time_total":%1,"transfer_time_used":%2}})")
            .arg(total)
            .arg(used)
            .toUtf8();
    };
    QTest::newRow("one left") << group(600, 599) << false;
    QTest::newRow("reached") << group(600, 600) << true;
    QTest::newRow("passed") << group(600, 700) << true;
    QTest::newRow("unlimited") << group(-1, 5000) << false;
    QTest::newRow("unlimited, nothing used") << group(-1, 0) << false;
    QTest::newRow("nothing granted") << group(0, 0) << true;
    QTest::newRow("no group") << QByteArray("{}") << true;
}

void TestQuotaBeans::transInsufficient()
{
    QFETCH(QByteArray, result);
    const TransferPackageBean bean = BeanFixture::parsed<TransferPackageBean>(result);
    // Must exist before the call below, whose message it has to catch.
    LogCapture log;
    QTEST(bean.transInsufficient(), "insufficient");
    // Built from the parsed bean and not from the row, so it also fits the row without a group.
    // For the row "passed" the log must contain "used=700 total=600".
    const QString line = QStringLiteral("used=%1 total=%2")
                             .arg(bean.current_group.transfer_time_used)
                             .arg(bean.current_group.transfer_time_total);
    QVERIFY2(log.contains(line) && log.contains(QStringLiteral("transInsufficient")),
             qPrintable(log.messages().join(QLatin1Char('\n'))));
}

void TestQuotaBeans::packageGroup()
{
    const TransferPackageBean bean = BeanFixture::parsed<TransferPackageBean>(R"({"current_group":{
        "group_id":"g1","group_level":"2","group_name":"专业版","group_type":"month","reset_time":"2024-01-01",
        "summary_total":10,"todo_used":2.5,"field_4":7,"platform":1,"end_time":1.5,
        "transfer_time_total":600,"transfer_time_used":30}})");
    const TransferGroup &group = bean.current_group;
    QCOMPARE(group.group_level, QStringLiteral("2"));
    QCOMPARE(group.summary_total, 10);
    QCOMPARE(group.todo_used, 0);
    QCOMPARE(group.field_4, 7);
    QCOMPARE(group.end_time, qint64(1));

    const QString text = bean.toString();
    // The parts are looked up one by one, so the order of the fields in toString is left open.
    // fromUtf8 is needed for the part with Chinese characters.
    for (const char *part : {"group_id=g1", "group_level=2", "group_name=专业版", "group_type=month",
                             "reset_time=2024-01-01", "end_time=1", "transfer_time_total=600", "transfer_time_used=30"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
}

// Each reply adds to the texts already there. An empty array therefore leaves the three texts in
// place, and the last reply brings the list to five, with the number 5 kept as an empty text. Use
// a new bean where earlier texts are not wanted.
void TestQuotaBeans::translatedTextsAppend()
{
    TranslateBean bean;
    BeanFixture::fill(bean, R"({"translate_text_list":["一","two","三"]})");
    QCOMPARE(bean.translate_text_list, (QStringList{"一", "two", "三"}));
    BeanFixture::fill(bean, R"({"translate_text_list":[]})");
    QCOMPARE(bean.translate_text_list.size(), 3);
    BeanFixture::fill(bean, R"({"translate_text_list":["four",5]})");
    QCOMPARE(bean.translate_text_list, (QStringList{"一", "two", "三", "four", ""}));
    QVERIFY(BeanFixture::parsed<TranslateBean>(R"({"translate_text_list":[]})").translate_text_list.isEmpty());
}

NERBO_TEST_MAIN(TestQuotaBeans)
#include "tst_quotabeans.moc"
