/*
 * Checks how LogRedactor turns a JSON body into text for the log: values under credential keys
 * become "***", and long text is cut. Expected strings list keys alphabetically because
 * QJsonObject sorts them, whatever the order of the input.
 */
#include "cloud/http/LogRedactor.h"
#include "support/TestMain.h"

class TestLogRedactor : public QObject
{
    Q_OBJECT
private slots:
    // Matching goes by key name alone, at any nesting level and inside arrays. Other members, such
    // as uuid, userid and url, stay readable.
    void credentialsAreHiddenAtAnyDepth_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("request envelope")
            << QByteArray(R"({"base":{"token":"T0K","uuid":"u"},"param":{"password":"p","caller":"1"}})")
            << R"({"base":{"token":"***","uuid":"u"},"param":{"caller":"1","password":"***"}})";
        QTest::newRow("sign-in reply")
            << QByteArray(R"({"error_code":"000000","result":{"refreshtoken":"R","token":"T","userid":"42"}})")
            << R"({"error_code":"000000","result":{"refreshtoken":"***","token":"***","userid":"42"}})";
        QTest::newRow("verification code and certificate")
            << QByteArray(R"({"param":{"code":"1234","pre_code":"9","verifycode":"c","certificate":"x","pre_certificate":"y"}})")
            << R"({"param":{"certificate":"***","code":"***","pre_certificate":"***","pre_code":"***","verifycode":"***"}})";
        QTest::newRow("storage and engine credentials in arrays")
            << QByteArray(R"({"result":[{"access_key_id":"a","access_key_secret":"b","security_token":"c","oss_bucket":"k"},{"config":{"key":"K","secret":"S","url":"u"}}]})")
            << R"({"result":[{"access_key_id":"***","access_key_secret":"***","oss_bucket":"k","security_token":"***"},{"config":{"key":"***","secret":"***","url":"u"}}]})";
        // Upper and lower case do not matter for the key, and the whole value goes: an object, an
        // array or a number is replaced by one "***" string.
        QTest::newRow("any value type, any case")
            << QByteArray(R"({"Token":{"nested":"x"},"apple_login_key":["a"],"identity_token":5})")
            << R"({"Token":"***","apple_login_key":"***","identity_token":"***"})";
        QTest::newRow("top-level array") << QByteArray(R"([{"token":"t"},1])") << R"([{"token":"***"},1])";
        // Keys cannot be found in text that does not parse, so only its length is logged:
        // "token=abc" has 9 bytes.
        QTest::newRow("not JSON is not shown") << QByteArray("token=abc") << "[9 bytes, not JSON]";
    }
    void credentialsAreHiddenAtAnyDepth()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(LogRedactor::redactJson(input), expected);
    }

    void longTextIsCut()
    {
        // 9 characters before the run of letters and 2 after it make 10011 in all. The text is
        // plain ASCII, so the byte count equals the character count used below.
        const QByteArray json = "{\"text\":\"" + QByteArray(10000, 'a') + "\"}";
        const QString logged = LogRedactor::redactJson(json);
        QVERIFY(logged.startsWith(QStringLiteral("{\"text\":\"aaa")));
        QVERIFY(logged.endsWith(QStringLiteral("...[%1 more characters]").arg(json.size() - LogRedactor::kMaxLoggedChars)));
        // The marker starts right at the limit, so the kept text has exactly kMaxLoggedChars
        // characters and the marker comes on top of that.
        QCOMPARE(logged.indexOf(QLatin1String("...[")), LogRedactor::kMaxLoggedChars);
    }
};

NERBO_TEST_MAIN(TestLogRedactor)
#include "tst_logredactor.moc"
