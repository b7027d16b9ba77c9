/*
 * Checks how parseResponse() reads a reply envelope into a ResponseResult and its bean. The return
 * value tells success, the result receives the envelope fields, and the bean gets its base fields
 * plus one parse() call with the result object. Codes that mean the session went offline also emit
 * common_offline on the shared CommonSignals object, provided there is a bean to take the details
 * from. Text that is not JSON leaves the bean untouched.
 */
#include "cloud/entity/BaseEntity.h"
#include "cloud/http/ResponseResult.h"
#include "cloud/signals/CommonSignals.h"
#include "support/TestMain.h"

namespace {

// A bean that keeps the `result` object it was given.
struct ProbeBean : BaseEntity
{
    void parse(QJsonObject result) override
    {
        // The count lets a test tell "called once with an empty object" from "not called at all",
        // which seen alone could not show.
        ++parses;
        seen = result;
    }
    QJsonObject seen;
    int parses = 0;
};

// The result argument is pasted in as raw JSON, so it must be valid JSON text, including any
// quotes. The code is put in quotes and is therefore a string even when it looks like a number.
QByteArray envelope(const QString &code, const QByteArray &result = "{}")
{
    return "{\"desc\":\"d\",\"error_code\":\"" + code.toUtf8() + "\",\"status\":\"s\",\"result\":" + result + "}";
}

// Spelled as UTF-8 bytes, so the expected text does not depend on the encoding the compiler
// assumes for the source.
const QString kParseError = QString::fromUtf8("\xe8\xa7\xa3\xe6\x9e\x90\xe9\x94\x99\xe8\xaf\xaf");

} // namespace

class TestParseResponse : public QObject
{
    Q_OBJECT
private slots:
    // Codes are compared as strings, so leading zeros and length matter. Only "000000" and
    // "010221" succeed here, and a failure need not mean offline.
    void codeTable_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("offline");
        QTest::newRow("000000") << envelope("000000") << true << "000000" << false;
        QTest::newRow("010221") << envelope("010221") << true << "010221" << false;
        QTest::newRow("000006") << envelope("000006") << false << "000006" << true;
        QTest::newRow("000007") << envelope("000007") << false << "000007" << true;
        QTest::newRow("000008") << envelope("000008") << false << "000008" << true;
        QTest::newRow("000009") << envelope("000009") << false << "000009" << true;
        // Seven digits: "0000010" is an offline code, while the six-digit "000010" in the next row
        // is an ordinary failure.
        QTest::newRow("0000010") << envelope("0000010") << false << "0000010" << true;
        QTest::newRow("000010 is not offline") << envelope("000010") << false << "000010" << false;
        QTest::newRow("other code") << envelope("010001") << false << "010001" << false;
        QTest::newRow("empty code") << envelope("") << false << "" << false;
        // QJsonValue::toString() gives an empty string for a number, so a numeric 0 does not count
        // as success.
        QTest::newRow("numeric code reads empty") << QByteArray(R"({"error_code":0})") << false << "" << false;
        QTest::newRow("no code") << QByteArray(R"({"desc":"x"})") << false << "" << false;
        // Valid JSON without an object at the top reads as an empty code. Only text that does not
        // parse gets "-1", as the next two rows show.
        QTest::newRow("array") << QByteArray(R"([{"error_code":"000000"}])") << false << "" << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false << "-1" << false;
        QTest::newRow("empty data") << QByteArray() << false << "-1" << false;
    }
    void codeTable()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, success);
        QFETCH(QString, code);
        QFETCH(bool, offline);
        // A spy records only what is emitted after its construction, so it must come before the
        // parse.
        QSignalSpy spy(CommonSignals::instance(), &CommonSignals::common_offline);
        ProbeBean bean;
        ResponseResult result;
        // Without a bean no offline signal is emitted, and the offline rows would fail.
        result.bean = &bean;
        QCOMPARE(parseResponse(data, result), success);
        QCOMPARE(result.error_code, code);
        QCOMPARE(spy.count(), offline ? 1 : 0);
    }

    void envelopeFieldsAndBean()
    {
        ProbeBean bean;
        ResponseResult result{QString(), QString(), QString(), &bean};
        QVERIFY(parseResponse(envelope("000000", R"({"city":"Oslo","street":"Main","client_name":"pc","login_time":1700000000000.9,"x":1})"),
                              result));
        QCOMPARE(result.desc, QStringLiteral("d"));
        QCOMPARE(result.status, QStringLiteral("s"));
        QCOMPARE(bean.city, QStringLiteral("Oslo"));
        QCOMPARE(bean.street, QStringLiteral("Main"));
        QCOMPARE(bean.client_name, QStringLiteral("pc"));
        QCOMPARE(bean.login_time, Q_INT64_C(1700000000000));
        QCOMPARE(bean.parses, 1);
        // The bean's parse() receives the complete result object, including members the base
        // fields do not use.
        QCOMPARE(bean.seen.value(QLatin1String("x")).toInt(), 1);
    }

    // JSON numbers arrive as doubles. They are cut toward zero, so -2.7 gives -2 and not -3, and a
    // value beyond the qint64 range is held at its maximum because a plain cast would be
    // undefined. A string is not converted and gives 0.
    void loginTimeConversion_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("fraction truncated") << QByteArray("1700000000000.9") << Q_INT64_C(1700000000000);
        QTest::newRow("negative toward zero") << QByteArray("-2.7") << Q_INT64_C(-2);
        QTest::newRow("string") << QByteArray("\"1700000000000\"") << Q_INT64_C(0);
        QTest::newRow("too large saturates") << QByteArray("1e30") << std::numeric_limits<qint64>::max();
    }
    void loginTimeConversion()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        ProbeBean bean;
        // Starts at a value no row expects, so a 0 in the "string" row proves that the field was
        // written.
        bean.login_time = 5;
        ResponseResult result{QString(), QString(), QString(), &bean};
        parseResponse(envelope("000000", "{\"login_time\":" + value + "}"), result);
        QCOMPARE(bean.login_time, expected);
    }

    // A result that is not an object is treated as an empty one: the base fields are cleared
    // instead of keeping old values, and parse() still runs once.
    void missingResultEmptiesTheBaseFields()
    {
        ProbeBean bean;
        bean.city = QStringLiteral("old");
        bean.login_time = 9;
        ResponseResult result{QString(), QString(), QString(), &bean};
        QVERIFY(parseResponse(R"({"error_code":"000000","result":"not an object"})", result));
        QVERIFY(bean.city.isEmpty());
        QCOMPARE(bean.login_time, Q_INT64_C(0));
        QCOMPARE(bean.parses, 1);
        QVERIFY(bean.seen.isEmpty());
    }

    void notJsonLeavesBeanAndStatus()
    {
        ProbeBean bean;
        bean.city = QStringLiteral("kept");
        // The third member is status. On a parse failure desc and error_code are overwritten, but
        // status keeps what it held.
        ResponseResult result{QString(), QString(), QStringLiteral("old status"), &bean};
        QVERIFY(!parseResponse("\x01\x02garbage", result));
        QCOMPARE(result.desc, kParseError);
        QCOMPARE(result.error_code, QStringLiteral("-1"));
        QCOMPARE(result.status, QStringLiteral("old status"));
        QCOMPARE(bean.city, QStringLiteral("kept"));
        QCOMPARE(bean.parses, 0);
    }

    // A raw line feed or tab in the reply comes out as one blank each, while a carriage return is
    // kept.
    void tabsAndLineFeedsBecomeBlanks()
    {
        ResponseResult result;
        QVERIFY(parseResponse("{\"desc\":\"a\nb\tc\rd\",\n\"error_code\":\"000000\"}", result));
        QCOMPARE(result.desc, QStringLiteral("a b c\rd"));
    }

    void parsedOnlyUpToNul()
    {
        ResponseResult cut;
        // The explicit length is needed because QByteArray would otherwise stop at the first NUL
        // itself. Parsing ends at the NUL, which leaves an unclosed string and therefore "-1".
        QVERIFY(!parseResponse(QByteArray("{\"error_code\":\"0000\0\"}", 21), cut));
        QCOMPARE(cut.error_code, QStringLiteral("-1"));
        ResponseResult whole;
        // The JSON is complete in the 23 bytes before the NUL, so the 8 bytes of text after it do
        // no harm.
        QVERIFY(parseResponse(QByteArray("{\"error_code\":\"000000\"}\0trailing", 32), whole));
    }

    // The code is still treated as a failure, but with no bean there is no time, city or client
    // name to send, and nothing is emitted.
    void offlineNeedsABean()
    {
        QSignalSpy spy(CommonSignals::instance(), &CommonSignals::common_offline);
        ResponseResult result;
        QVERIFY(!parseResponse(envelope("000006"), result));
        QCOMPARE(spy.count(), 0);
    }

    void offlineReachesEveryListenerOnceWithThatReply()
    {
        QCOMPARE(CommonSignals::instance(), CommonSignals::instance());
        QList<QVariantList> first;
        QList<QVariantList> second;
        // Owns both connections. Being declared after the two lists it is destroyed before them,
        // so no lambda can run with a dangling reference.
        QObject context;
        connect(CommonSignals::instance(), &CommonSignals::common_offline, &context,
                [&](qint64 time, const QString &city, const QString &client) { first.append({time, city, client}); });
        connect(CommonSignals::instance(), &CommonSignals::common_offline, &context,
                [&](qint64 time, const QString &city, const QString &client) { second.append({time, city, client}); });
        ProbeBean bean;
        // The listeners must get "Lyon", which shows that the bean is filled from the new reply
        // before the signal is emitted.
        bean.city = QStringLiteral("from an earlier reply");
        ResponseResult result{QString(), QString(), QString(), &bean};
        QVERIFY(!parseResponse(envelope("000008", R"({"login_time":1700000000123,"city":"Lyon","client_name":"LAPTOP-7"})"),
                               result));
        const QVariantList expected{Q_INT64_C(1700000000123), QStringLiteral("Lyon"), QStringLiteral("LAPTOP-7")};
        QCOMPARE(first, QList<QVariantList>{expected});
        QCOMPARE(second, QList<QVariantList>{expected});
    }
};

NERBO_TEST_MAIN(TestParseResponse)
#include "tst_parseresponse.moc"
