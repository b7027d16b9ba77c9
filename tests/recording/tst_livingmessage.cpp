/*
 * Checks the JSON texts exchanged with the living service without opening a socket. Outgoing
 * messages are built by LivingMessage, read back through parsed() and compared by key, JSON type
 * and value; replies go the other way, as literal texts through LivingReply::parse() and, for
 * translations, on to LivingTranslation::fromData(). Most tests take their rows from the _data
 * method of the same name, so a new case is usually one more row. sentence() and kRecording supply
 * the fixed input that the expected values are derived from.
 */
#include "recording/living/LivingConstants.h"
#include "recording/living/LivingMessage.h"
#include "recording/living/LivingReply.h"
#include "store/entity/SentenceEntity.h"

#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace LivingConstantsNamespace;

namespace {

// Broken JSON gives a warning and an empty object instead of an abort, so the failure shows up in
// the caller's comparison. A valid text whose top level is an array also comes back as an empty
// object.
QJsonObject parsed(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s", qPrintable(error.errorString()));
    return document.object();
}

// Only the id, source and wp vary between tests. The times are text, as the entity holds them:
// 1500 and 4250 are what the offset "1500" and the duration 2750 are later checked against.
SentenceEntity sentence(const QString &id, const QString &source, const QString &wp)
{
    SentenceEntity s;
    s.SENTENCEID = id;
    s.STARTTIME = QStringLiteral("1500");
    s.ENDTIME = QStringLiteral("4250");
    s.CONTENT = QStringLiteral("hello there");
    s.SOURCE = source;
    s.WP = wp;
    s.SRCLANGUAGE = QStringLiteral("en");
    s.TARLANGUAGE = QStringLiteral("de");
    s.TRANSLATION = QStringLiteral("hallo");
    s.ROLEID = QStringLiteral("2");
    s.ROLENAME = QStringLiteral("Speaker 2");
    return s;
}

// Shared by the sentence and batch tests. In an item the record id and the device stay text, while
// the record type 3 becomes a JSON number.
const LivingMessage::Recording kRecording{QStringLiteral("1700000000123"), QStringLiteral("VORX_PRO"), 3};

} // namespace

class TestLivingMessage : public QObject
{
    Q_OBJECT
private slots:
    void messagesAreCompactLogicIdAndParam_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("logicId");
        QTest::addColumn<QJsonObject>("param");
        // A heartbeat has nothing to say, yet its param must be present as an empty object,
        // because the test demands both keys in each message.
        QTest::newRow("heartbeat") << LivingMessage::heartbeat() << 1 << QJsonObject();
        QTest::newRow("authentication")
            << LivingMessage::authentication(QStringLiteral("1.1.4"), QStringLiteral("tok-9"))
            << 2
            << QJsonObject{{"cver", "0"}, {"fver", "1.1.4"}, {"platform", "windows"}, {"token", "tok-9"}};
        // Rows pair the named constant with its literal number, so a renumbered constant fails
        // here before the service sees a wrong id.
        QTest::newRow("stop") << LivingMessage::forRecord(EPSocketEngineStop, QStringLiteral("77")) << 4
                              << QJsonObject{{"app_record_id", "77"}};
        QTest::newRow("share link") << LivingMessage::forRecord(EPSocketEngineShareLink, QStringLiteral("77")) << 5
                                    << QJsonObject{{"app_record_id", "77"}};
        QTest::newRow("share start")
            << LivingMessage::forRecord(EPSocketEngineLogicLiveShareStart, QStringLiteral("77")) << 109
            << QJsonObject{{"app_record_id", "77"}};
    }
    void messagesAreCompactLogicIdAndParam()
    {
        QFETCH(QString, text);
        QFETCH(int, logicId);
        QFETCH(QJsonObject, param);
        // Indented JSON has line breaks and a space after each colon, compact JSON has neither.
        // None of the row values contains these characters, so finding one means the wrong output
        // format.
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QVERIFY(!text.contains(QLatin1String(": ")));
        const QJsonObject message = parsed(text);
        // QJsonObject::keys() returns the keys sorted, so the expected list is alphabetical.
        // Comparing the whole list also rejects an additional key.
        QCOMPARE(message.keys(), (QStringList{"logic_id", "param"}));
        QVERIFY(message.value("logic_id").isDouble());
        QCOMPARE(message.value("logic_id").toInt(), logicId);
        QCOMPARE(message.value("param").toObject(), param);
    }

    void sentenceItemsCarryTheirValuesWithTheirJsonTypes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("wp");
        QTest::addColumn<bool>("final");
        QTest::addColumn<int>("sourceNumber");
        QTest::addColumn<int>("subsection");
        // The rows show the two mappings: "mic" becomes 1 and "speaker" 2, while only the mark "g"
        // gives subsection 1; "n" and "s" give 0.
        QTest::newRow("mic, ordinary, open") << "mic" << "n" << false << 1 << 0;
        QTest::newRow("speaker, break, final") << "speaker" << "g" << true << 2 << 1;
        QTest::newRow("filler mark is no break") << "mic" << "s" << true << 1 << 0;
    }
    void sentenceItemsCarryTheirValuesWithTheirJsonTypes()
    {
        QFETCH(QString, source);
        QFETCH(QString, wp);
        QFETCH(bool, final);
        QFETCH(int, sourceNumber);
        QFETCH(int, subsection);
        const QJsonObject message = parsed(LivingMessage::sentence(sentence("17000001", source, wp), kRecording, final));
        QCOMPARE(message.value("logic_id").toInt(), 3);
        const QJsonObject item = message.value("param").toObject();

        const QStringList strings{"app_record_id", "sentence_id", "offset", "message", "source_lang",
                                  "target_lang", "role_name", "role_id", "device"};
        // Types are checked before values, because toString() on a number gives an empty text and
        // toInt() on a text gives 0, which would hide the real cause of a mismatch.
        for (const QString &key : strings)
            QVERIFY2(item.value(key).isString(), qPrintable(key));
        const QStringList numbers{"duration", "final_flag", "source", "subsection", "record_type"};
        for (const QString &key : numbers)
            QVERIFY2(item.value(key).isDouble(), qPrintable(key));
        QVERIFY(!item.contains("translate"));
        // With 9 text keys and 5 number keys found above, a size of 14 leaves no room for an
        // unlisted key.
        QCOMPARE(item.size(), strings.size() + numbers.size());

        QCOMPARE(item.value("app_record_id").toString(), kRecording.recordId);
        QCOMPARE(item.value("sentence_id").toString(), QStringLiteral("17000001"));
        QCOMPARE(item.value("offset").toString(), QStringLiteral("1500"));
        // Derived from the two text times: 4250 - 1500 = 2750. The offset keeps the start time as
        // text, the duration is a number.
        QCOMPARE(item.value("duration").toInt(), 2750);
        QCOMPARE(item.value("final_flag").toInt(), final ? 1 : 0);
        QCOMPARE(item.value("message").toString(), QStringLiteral("hello there"));
        QCOMPARE(item.value("source").toInt(), sourceNumber);
        QCOMPARE(item.value("subsection").toInt(), subsection);
        QCOMPARE(item.value("role_name").toString(), QStringLiteral("Speaker 2"));
        QCOMPARE(item.value("role_id").toString(), QStringLiteral("2"));
        QCOMPARE(item.value("device").toString(), kRecording.device);
        QCOMPARE(item.value("record_type").toInt(), kRecording.recordType);
        QCOMPARE(item.value("source_lang").toString(), QStringLiteral("en"));
        QCOMPARE(item.value("target_lang").toString(), QStringLiteral("de"));
    }

    void batchItemsAddTheTranslation()
    {
        // In contrast to the single sentence message, which must not have the key at all, a batch
        // item carries the entity's TRANSLATION.
        const QJsonObject item = LivingMessage::sentenceItem(sentence("5", "mic", "n"), kRecording, 0, true);
        QVERIFY(item.value("translate").isString());
        QCOMPARE(item.value("translate").toString(), QStringLiteral("hallo"));
    }

    void batchesHoldTwentyItemsAtMost_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<QList<int>>("sizes");
        // No items means no message, not one message with an empty data array. The other rows sit
        // at the limit: 20 items fill one batch, the 21st opens a second one.
        QTest::newRow("none") << 0 << QList<int>{};
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("exactly twenty") << 20 << QList<int>{20};
        QTest::newRow("twenty-one") << 21 << QList<int>{20, 1};
        QTest::newRow("forty-five") << 45 << QList<int>{20, 20, 5};
    }
    void batchesHoldTwentyItemsAtMost()
    {
        QFETCH(int, items);
        QFETCH(QList<int>, sizes);
        QList<QJsonObject> list;
        // Running numbers serve as ids, so an item lost, repeated or moved at a batch border shows
        // in the id list even when the batch sizes are right.
        for (int i = 0; i < items; ++i)
            list << LivingMessage::sentenceItem(sentence(QString::number(i), "mic", "n"), kRecording, 1, true);
        const QStringList messages = LivingMessage::batches(list);
        QList<int> actual;
        QStringList ids;
        for (const QString &text : messages) {
            const QJsonObject message = parsed(text);
            QCOMPARE(message.value("logic_id").toInt(), 100);
            const QJsonArray data = message.value("param").toObject().value("data").toArray();
            actual << data.size();
            for (const QJsonValue &item : data)
                ids << item.toObject().value("sentence_id").toString();
        }
        QCOMPARE(actual, sizes);
        QStringList expected;
        for (int i = 0; i < items; ++i)
            expected << QString::number(i);
        QCOMPARE(ids, expected);
    }

    void repliesReadANumericCodeAndAStringLogicId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("logicId");
        // Each field is judged by itself: the code must be a JSON number, else it reads as -1, and
        // the logic id must be a text, else it reads as 0. So "code as text" still yields logic id
        // 2.
        QTest::newRow("auth accepted") << R"({"code":200,"logic_id":"2"})" << 200 << 2;
        QTest::newRow("auth refused") << R"({"code":101,"logic_id":"2"})" << 101 << 2;
        QTest::newRow("share start") << R"({"logic_id":"109","code":200})" << 200 << 109;
        QTest::newRow("no data, any kind") << R"({"code":1030,"logic_id":"5"})" << 1030 << 5;
        QTest::newRow("numeric logic id") << R"({"code":200,"logic_id":2})" << 200 << 0;
        QTest::newRow("code as text") << R"({"code":"200","logic_id":"2"})" << -1 << 2;
        QTest::newRow("no code") << R"({"logic_id":"3"})" << -1 << 3;
        QTest::newRow("array") << R"([{"code":200,"logic_id":"2"}])" << -1 << 0;
        QTest::newRow("not JSON") << "code=200" << -1 << 0;
        QTest::newRow("empty") << "" << -1 << 0;
    }
    void repliesReadANumericCodeAndAStringLogicId()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(int, logicId);
        const LivingReply reply = LivingReply::parse(text);
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.logicId, logicId);
        // Both parts have to match: code 101 with logic id 2 is no accepted authentication, and
        // neither is code 200 with logic id 109.
        QCOMPARE(reply.is(EPSocketEngineLogicAuth, EPSocketEngineSuccessCode), code == 200 && logicId == 2);
    }

    void translationDataReadsOnlyItsOwnTypes_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("texts"); // translate, sentence, record, target
        QTest::addColumn<int>("finalFlag");
        QTest::newRow("final")
            << R"({"translate":"hallo","sentence_id":"171","app_record_id":"170","target_lang":"de","final_flag":1})"
            << QStringList{"hallo", "171", "170", "de"} << 1;
        QTest::newRow("partial")
            << R"({"translate":"hal","sentence_id":"171","app_record_id":"170","target_lang":"de","final_flag":0})"
            << QStringList{"hal", "171", "170", "de"} << 0;
        // Fields of the wrong type are dropped one by one: the numeric ids become empty and the
        // flag "1" reads as 0, so the translation is not final, while text and language are still
        // taken.
        QTest::newRow("numeric ids and text flag")
            << R"({"translate":"x","sentence_id":171,"app_record_id":170,"target_lang":"de","final_flag":"1"})"
            << QStringList{"x", "", "", "de"} << 0;
        QTest::newRow("empty") << "{}" << QStringList{"", "", "", ""} << 0;
    }
    void translationDataReadsOnlyItsOwnTypes()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, texts);
        QFETCH(int, finalFlag);
        // The row's object is nested unquoted under data, so the test follows the path of a real
        // reply: first the envelope, then the translation inside it.
        const LivingReply reply = LivingReply::parse(QStringLiteral(R"({"code":200,"logic_id":"3","data":%1})").arg(data));
        QCOMPARE(reply.logicId, 3);
        const LivingTranslation translation = LivingTranslation::fromData(reply.data);
        QCOMPARE((QStringList{translation.translate, translation.sentenceId, translation.appRecordId,
                              translation.targetLang}),
                 texts);
        QCOMPARE(translation.finalFlag, finalFlag);
        QCOMPARE(translation.isFinal(), finalFlag == 1);
    }
};

NERBO_TEST_MAIN(TestLivingMessage)
#include "tst_livingmessage.moc"
