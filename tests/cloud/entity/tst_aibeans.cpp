#include "BeanFixture.h"

#include "cloud/entity/ai/CloudAIMessageEntity.h"
#include "cloud/entity/ai/SummaryBean.h"
#include "cloud/entity/ai/TodoBean.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QJsonArray>

// The AI chat message and the events of the AI summary and to-do streams.
class TestAiBeans : public QObject
{
    Q_OBJECT

private slots:
    void streamLine_data();
    void streamLine();
    void generatedTextSurvives_data();
    void generatedTextSurvives();
    void unreadableEventKeepsFields();
    void eachBeanLogsUnderItsOwnName();
    void chatMessage();
};

namespace {

// A common form for the two bean types, so that their results can stand in one list and be checked
// in one loop.
struct Event
{
    QString desc;
    QString error_code;
    QString status;
    QString text;
    bool successFlag = false;
    bool endFlag = false;
    QString textForm;
};

template <typename Bean>
Event read(const QString &line)
{
    Bean bean;
    bean.parse(line);
    // The values are assigned by position, so their order has to match the members of Event.
    return {bean.desc, bean.error_code, bean.status, bean.text, bean.successFlag, bean.endFlag, bean.toString()};
}

// An event as the server writes it: the envelope's JSON text as a quoted JSON string.
QString streamEvent(const QJsonObject &envelope)
{
    const QString json = BeanFixture::compact(envelope);
    // The text is wrapped in an array so that QJsonDocument does the quoting, as it takes only an
    // object or an array at the top. The first and last characters, the brackets, are then cut
    // off: ["{\"a\":1}"] becomes "{\"a\":1}".
    const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return QStringLiteral("data:") + QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

} // namespace

void TestAiBeans::streamLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("error_code");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("successFlag");
    QTest::addColumn<bool>("endFlag");

    const QString none;
    QTest::newRow("prefix only") << QStringLiteral("data:") << none << none << none << none << false << false;
    // Shorter than the five characters of "data:", so the parser must not assume that a whole
    // prefix is there.
    QTest::newRow("four characters") << QStringLiteral("data") << none << none << none << none << false << false;
    QTest::newRow("empty") << QString() << none << none << none << none << false << false;
    QTest::newRow("piece of text")
        << QStringLiteral(R"(data:"{\"desc\":\"ok\",\"error_code\":\"000000\",\"status\":\"1\",\"result\":{\"text\":\"hello\"}}")")
        << QStringLiteral("ok") << QStringLiteral("000000") << QStringLiteral("1") << QStringLiteral("hello") << true
        << false;
    // The code 010603 marks the end of the stream: it sets endFlag and leaves successFlag false,
    // even though the status is the same as for a piece of text.
    QTest::newRow("end of stream")
        << QStringLiteral(R"(data:"{\"desc\":\"done\",\"error_code\":\"010603\",\"status\":\"1\",\"result\":{}}")")
        << QStringLiteral("done") << QStringLiteral("010603") << QStringLiteral("1") << none << false << true;
    // Undoing the outer layer turns \n into a real line break inside the inner JSON text. Strict
    // JSON does not allow that within a string, but the text still has to come through.
    QTest::newRow("escaped line break")
        << QStringLiteral(R"(data:"{\"error_code\":\"000000\",\"result\":{\"text\":\"第一行\n第二行\"}}")") << none
        << QStringLiteral("000000") << none << QStringLiteral("第一行\n第二行") << true << false;
    // Three backslashes and a quote lose one layer at a time: the outer string gives \" and the
    // inner one gives the plain quote.
    QTest::newRow("escaped quotes in the text")
        << QStringLiteral(R"(data:"{\"error_code\":\"000000\",\"result\":{\"text\":\"say \\\"hi\\\"\"}}")") << none
        << QStringLiteral("000000") << none << QStringLiteral("say \"hi\"") << true << false;
    // The spaces before the payload and the space and line end after it must not reach the JSON
    // parser as part of the string.
    QTest::newRow("blanks around the payload")
        << QStringLiteral("data:  \"{\\\"error_code\\\":\\\"000000\\\",\\\"result\\\":{\\\"text\\\":\\\"x\\\"}}\" \r\n")
        << none << QStringLiteral("000000") << none << QStringLiteral("x") << true << false;
    // A code that means neither success nor end leaves both flags false; the reason is in desc.
    QTest::newRow("server failure")
        << QStringLiteral(R"(data:"{\"desc\":\"内容不足\",\"error_code\":\"010602\",\"status\":\"0\",\"result\":{}}")")
        << QStringLiteral("内容不足") << QStringLiteral("010602") << QStringLiteral("0") << none << false << false;
    // successFlag depends on the code alone, so it is set even when no text can be read.
    QTest::newRow("text null")
        << QStringLiteral(R"(data:"{\"error_code\":\"000000\",\"result\":{\"text\":null}}")") << none
        << QStringLiteral("000000") << none << none << true << false;
    QTest::newRow("text not a string")
        << QStringLiteral(R"(data:"{\"error_code\":\"000000\",\"result\":{\"text\":5}}")") << none
        << QStringLiteral("000000") << none << none << true << false;
    // The prefix is matched with its case. The line is then not valid JSON either, so nothing is
    // read from it.
    QTest::newRow("prefix in capitals") << QStringLiteral(R"(DATA:"{\"error_code\":\"000000\"}")") << none << none
                                        << none << none << false << false;
    // The prefix and the outer quoting are both optional: here the line is the envelope itself,
    // and in the next case it is a quoted envelope without the prefix.
    QTest::newRow("plain JSON without prefix")
        << QStringLiteral(R"({"desc":"d","error_code":"000000","status":"s","result":{"text":"t"}})")
        << QStringLiteral("d") << QStringLiteral("000000") << QStringLiteral("s") << QStringLiteral("t") << true
        << false;
    QTest::newRow("quoted without prefix") << QStringLiteral(R"("{\"error_code\":\"010603\"}")") << none
                                           << QStringLiteral("010603") << none << none << false << true;
    QTest::newRow("not JSON") << QStringLiteral("data:garbage") << none << none << none << none << false << false;
    QTest::newRow("empty envelope") << QStringLiteral(R"(data:"{}")") << none << none << none << none << false
                                    << false;
}

void TestAiBeans::streamLine()
{
    QFETCH(QString, line);
    // Both beans have to give the same result for each line.
    for (const Event &event : {read<SummaryBean>(line), read<TodoBean>(line)}) {
        QTEST(event.desc, "desc");
        QTEST(event.error_code, "error_code");
        QTEST(event.status, "status");
        QTEST(event.text, "text");
        QTEST(event.successFlag, "successFlag");
        QTEST(event.endFlag, "endFlag");
        // Fixes the exact layout of toString(), which leaves out status and both flags.
        QCOMPARE(event.textForm, QStringLiteral("DESC: ") + event.desc + QStringLiteral(" CODE: ") + event.error_code
                                     + QStringLiteral(" TEXT: ") + event.text);
    }
}

void TestAiBeans::generatedTextSurvives_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("chinese") << QStringLiteral("会议讨论了第三季度的预算，并确定了负责人。");
    QTest::newRow("quotes") << QStringLiteral("他说：\"下周一前完成\"。");
    QTest::newRow("backslashes") << QStringLiteral("文件在 C:\\录音\\周会.mp3");
    QTest::newRow("line breaks") << QStringLiteral("一、背景\n二、结论\r\n三、待办");
    // A backslash followed by the letter n, as two characters. Undoing the escapes once too often
    // would turn them into a line break.
    QTest::newRow("written backslash-n") << QStringLiteral("换行写作 \\n 而不是换行");
    // Ends with a backslash, which after escaping stands right before the closing quote, where a
    // parser that replaces escapes by hand easily goes wrong.
    QTest::newRow("everything") << QStringLiteral("\"引号\" \\ 反斜杠\\\"\n\t制表 \\\\ 结尾\\");
}

void TestAiBeans::generatedTextSurvives()
{
    QFETCH(QString, text);
    // desc holds quotes too, so the escaping is tested on a field outside "result" as well.
    QJsonObject envelope{{"desc", QStringLiteral("摘要 \"ok\"")}, {"error_code", "000000"}, {"status", "1"}};
    envelope.insert(QStringLiteral("result"), QJsonObject{{"text", text}});
    const QString line = streamEvent(envelope);

    for (const Event &event : {read<SummaryBean>(line), read<TodoBean>(line)}) {
        QCOMPARE(event.text, text);
        QCOMPARE(event.desc, QStringLiteral("摘要 \"ok\""));
        QVERIFY(event.successFlag);
    }
}

// Parses a good event and then several lines into the same bean. None of them may clear what the
// good event left.
void TestAiBeans::unreadableEventKeepsFields()
{
    SummaryBean bean;
    bean.parse(QStringLiteral(R"(data:"{\"desc\":\"d\",\"error_code\":\"000000\",\"result\":{\"text\":\"t\"}}")"));
    // The last line is readable but has a null text. It keeps the old "t" too, so a missing text
    // does not overwrite an earlier one.
    for (const QString &line : {QStringLiteral("data:garbage"), QStringLiteral("data:\"{}\""), QStringLiteral("abc"),
                                QStringLiteral(R"(data:"{\"error_code\":\"000000\",\"result\":{\"text\":null}}")")}) {
        bean.parse(line);
        QCOMPARE(bean.text, QStringLiteral("t"));
    }
    QCOMPARE(bean.error_code, QStringLiteral("000000"));
    QVERIFY(bean.successFlag);
    QVERIFY(!bean.endFlag);
}

void TestAiBeans::eachBeanLogsUnderItsOwnName()
{
    const QString line = QStringLiteral(R"(data:"{\"error_code\":\"010603\"}")");
    {
        // Each bean gets its own capture in its own block, so lines logged by the first cannot be
        // found in the check of the second.
        LogCapture log;
        SummaryBean().parse(line);
        QVERIFY(log.contains(QStringLiteral("SummaryBean.cpp")));
        QVERIFY(log.contains(QStringLiteral("parse")));
        // The envelope may appear in the log with its quotes escaped, so finding the code alone is
        // enough.
        QVERIFY(log.contains(QStringLiteral(R"({"error_code":"010603"})")) || log.contains(QStringLiteral("010603")));
        QVERIFY(!log.contains(QStringLiteral("TodoBean.cpp")));
    }
    {
        LogCapture log;
        TodoBean().parse(line);
        QVERIFY(log.contains(QStringLiteral("TodoBean.cpp")));
        QVERIFY(!log.contains(QStringLiteral("SummaryBean.cpp")));
    }
}

void TestAiBeans::chatMessage()
{
    // The numbers are chosen to show the conversions: create_time loses its fraction, end keeps
    // the low byte of 257 (256 + 1) and gives 1, and opt_type gives 0 because 2.5 is not a whole
    // number.
    const CloudAIMessageEntity message = BeanFixture::parsed<CloudAIMessageEntity>(
        R"({"content":"请补充细节","create_time":1700000000000.5,"end":257,"opt_type":2.5,"role":"assistant",
            "message_id":"m1","todo_id":"t1","todo":"准备材料","topic_id":"p1"})");
    QCOMPARE(message.content, QStringLiteral("请补充细节"));
    QCOMPARE(message.create_time, qint64(1700000000000));
    QCOMPARE(message.end, qint8(1));
    QCOMPARE(message.opt_type, qint8(0));
    QCOMPARE(message.todo, QStringLiteral("准备材料"));

    // A message that was never parsed has to start with zeros, not with undefined values.
    const CloudAIMessageEntity fresh;
    QVERIFY(fresh.content.isEmpty() && fresh.create_time == 0 && fresh.end == 0 && fresh.opt_type == 0);
}

NERBO_TEST_MAIN(TestAiBeans)
#include "tst_aibeans.moc"
