/*
 * Sends requests through the shared HttpService to a fake cloud and compares what that cloud
 * recorded, what the callbacks received and what was logged. Requests ended with exec() travel as
 * an encrypted envelope, those ended with execDirect() as the bare URL. The cloud is started once,
 * then reset and given a default success reply before each test. Replies arrive through the event
 * loop, so a test has to wait before it reads the recorded requests or the captured variables.
 */
#include "cloud/http/BaseParamSource.h"
#include "cloud/http/HttpResponse.h"
#include "cloud/http/HttpService.h"
#include "core/session/UserManager.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/CloudCipher.h"
#include "support/cloud/TestCloud.h"

namespace {

const QString kPath = QStringLiteral("clientbizservice/test/echo");

// Returns a builder that has not been sent; nothing goes out until the caller ends the chain with
// exec() or execDirect().
HttpRequest post(const QJsonObject &body = QJsonObject())
{
    return HttpService::instance()
        ->post(kPath, QString(), false)
        .body(body)
        .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
}

} // namespace

class TestHttpRequest : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests of the class, so recorded requests and registered replies would carry
    // over if init() did not reset it.
    TestCloud m_cloud;

private slots:
    void initTestCase()
    {
        // When this check fails, QTest runs none of the test functions, so they can rely on a
        // running cloud.
        QVERIFY(m_cloud.startAsBuiltIn());
    }
    void init()
    {
        // QTest calls init() before each data row too. The reset comes first, then the default
        // reply is registered on the fresh state; paddingAndLineBreaks repeats the same pair
        // inside its loop.
        m_cloud.reset();
        m_cloud.reply(kPath, CloudReply::envelope(QStringLiteral("000000")));
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void builderKeepsWhatItWasGiven()
    {
        HttpRequest request(QNetworkAccessManager::PostOperation, HttpService::instance());
        QCOMPARE(request.timeoutMs(), -1);
        QVERIFY(request.bodyObject().isEmpty());
        QVERIFY(request.callbacks().isEmpty());
        // The blank in the path is percent-encoded inside the URL, while QUrl::path() decodes it
        // again and leaves out the query, hence "/a b" below.
        request.setUrl(QStringLiteral("http://127.0.0.1:1/a b?x=1")).timeout(10000).onResponse([](QByteArray) {});
        const HttpRequest copy = request;
        QCOMPARE(copy.networkRequest().url().path(), QStringLiteral("/a b"));
        QCOMPARE(copy.timeoutMs(), 10000);
        QCOMPARE(copy.callbacks().size(), 1);
        // The builder does not work out the callback's kind. It files it under AutoInfer with its
        // type name, and HttpResponse derives the kind from that text later.
        QCOMPARE(copy.callbacks().firstKey(), int(HttpResponse::AutoInfer));
        QCOMPARE(copy.callbacks().first().first, QStringLiteral("std::function<void(QByteArray)>"));
    }

    void cloudReadsTheEnvelope()
    {
        // Starts empty, so a non-empty value doubles as the sign that the callback ran.
        QByteArray received;
        post(QJsonObject{{QStringLiteral("record_id"), QStringLiteral("42")}})
            .onResponse([&](QByteArray data) { received = data; })
            .exec();
        QTRY_VERIFY(!received.isEmpty());
        const CloudRequest seen = m_cloud.requests().first();
        QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join(QLatin1Char('\n'))));
        QCOMPARE(seen.method, QStringLiteral("POST"));
        QCOMPARE(seen.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma
        // into two macro arguments.
        QCOMPARE(seen.param(), (QJsonObject{{QStringLiteral("record_id"), QStringLiteral("42")}}));
        // The key's variable part is the last eight characters of the query item t: a t of
        // 1700000012345 would give 00012345.
        QCOMPARE(seen.keySuffix, seen.queryValue(QStringLiteral("t")).right(8));
        // Compact text, the base as the service builds it.
        QCOMPARE(seen.envelopeText, QJsonDocument(seen.envelope).toJson(QJsonDocument::Compact));
        QCOMPARE(seen.base().value(QLatin1String("appid")).toString(), QStringLiteral("nerbovorx"));
    }

    // Encrypts the decoded envelope again with the key taken from the request's own suffix and
    // compares the Base64 text. This works only while the same key and text give the same bytes,
    // so a random element in the cipher would break it.
    void bodyIsTheIndependentCipherText()
    {
        post().exec();
        QVERIFY(m_cloud.waitForRequests(1));
        const CloudRequest seen = m_cloud.requests().first();
        QCOMPARE(seen.param(), QJsonObject());
        // The cloud's own encryption of the plain envelope gives the very bytes that were sent.
        QCOMPARE(seen.body, CloudCipher::encrypt(CloudCipher::key(seen.keySuffix), seen.envelopeText).toBase64());
    }

    // Sixteen body lengths in a row take the envelope through every remainder modulo 16, provided
    // the rest of it keeps its length.
    void paddingAndLineBreaks()
    {
        // Grow the body until the envelope is a whole number of blocks, and long.
        for (int fill = 0; fill < 16; ++fill) {
            // Without a reset in each round, waitForRequests(1) and first() would be satisfied by
            // the request of an earlier round.
            m_cloud.reset();
            m_cloud.reply(kPath, CloudReply::envelope(QStringLiteral("000000")));
            post(QJsonObject{{QStringLiteral("fill"), QString(500 + fill, QLatin1Char('x'))}}).exec();
            QVERIFY(m_cloud.waitForRequests(1));
            const CloudRequest seen = m_cloud.requests().first();
            QVERIFY(seen.problems.isEmpty());
            QVERIFY(!seen.body.contains('\n'));
            // Padding always adds at least one byte: 655 bytes of text become 656, and 640 also
            // become 656, because a full extra block is appended.
            const int cipherLength = QByteArray::fromBase64(seen.body).size();
            QCOMPARE(cipherLength, (seen.envelopeText.size() / 16 + 1) * 16);
        }
    }

    // Here the path is given as a full address instead of a relative one. exec() then returns
    // null, logs the refusal and runs neither callback, so the return value is the caller's one
    // direct sign of it.
    void noUsableTimeStampMeansNotSent()
    {
        LogCapture log;
        bool called = false;
        HttpResponse *response = HttpService::instance()
                                     ->post(m_cloud.baseUrl() + kPath, QString(), false)
                                     .onResponse([&](QByteArray) { called = true; })
                                     .onError([&](QString) { called = true; })
                                     .exec();
        QVERIFY(!response);
        QVERIFY(log.contains(QStringLiteral("request not sent")));
        // Runs the event loop for a while, so that a request or callback that was merely late
        // would still be noticed.
        QTest::qWait(100);
        QCOMPARE(m_cloud.requestCount(), 0);
        QVERIFY(!called);
    }

    void directRequestSendsNothingButTheUrl()
    {
        m_cloud.reply(QStringLiteral("ip/location"), CloudReply::json(QByteArray("{\"ip\":1}")), TestCloud::Route::Raw);
        QByteArray received;
        const HttpResponse *response = HttpService::instance()
                                           ->get(QStringLiteral("ip/location"))
                                           .onResponse([&](QByteArray data) { received = data; })
                                           .execDirect();
        QVERIFY(response);
        QTRY_COMPARE(received, QByteArray("{\"ip\":1}"));
        // Nothing but the address may arrive: the query items and the body added by exec() have to
        // be missing.
        const CloudRequest seen = m_cloud.requests().first();
        QCOMPARE(seen.method, QStringLiteral("GET"));
        QVERIFY(seen.queryItems.isEmpty());
        QVERIFY(seen.body.isEmpty());

        m_cloud.reply(kPath, CloudReply::json(QByteArray("{}")), TestCloud::Route::Raw);
        received.clear();
        post(QJsonObject{{QStringLiteral("x"), 1}}).onResponse([&](QByteArray data) { received = data; }).execDirect();
        QTRY_COMPARE(received, QByteArray("{}"));
        // Asks by path because the GET from the first half is still in the record and would come
        // first in the full list.
        QVERIFY(m_cloud.requests(kPath).first().body.isEmpty());
    }

    void directReplyDecryptsWithTheSendingTime()
    {
        // The key of a direct request's reply is the prefix and the first 8 digits of the
        // Unix time at sending.
        m_cloud.on(
            QStringLiteral("ip/location"),
            [](const CloudRequest &) {
                return CloudReply::encryptedWithSuffix("{\"region\":\"x\"}",
                                                       QString::number(QDateTime::currentSecsSinceEpoch()).left(8));
            },
            TestCloud::Route::Raw);
        QByteArray received;
        // Dividing by 100 drops the last two of ten digits, which leaves the same eight as
        // left(8): 1700000012 becomes 17000000. The value therefore changes every 100 seconds.
        const qint64 before = QDateTime::currentSecsSinceEpoch() / 100;
        HttpService::instance()
            ->get(QStringLiteral("ip/location"))
            .onResponse([&](QByteArray data) { received = data; })
            .execDirect();
        QTRY_VERIFY(!received.isEmpty());
        // If the prefix moved on meanwhile, sender and cloud may have used different keys, and a
        // mismatch would prove nothing.
        if (QDateTime::currentSecsSinceEpoch() / 100 != before)
            QSKIP("the 8-digit time prefix changed while the request ran");
        QCOMPARE(received, QByteArray("{\"region\":\"x\"}"));
    }

    void secretsNeverReachTheLog_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QByteArray>("replyResult");
        QTest::addColumn<QStringList>("secrets");
        QTest::newRow("sign-in with password")
            << QJsonObject{{"caller", "13800000000"}, {"password", "5f933566e6a228758725650790720349"}}
            << QByteArray(R"({"token":"tok-AAA111","refreshtoken":"ref-BBB222","userid":"7"})")
            << QStringList{"5f933566e6a228758725650790720349", "tok-AAA111", "ref-BBB222"};
        // The tag is compared by text in secretsNeverReachTheLog to choose the encrypted reply;
        // renaming the row would quietly turn its reply into a plain one.
        QTest::newRow("token renewal")
            << QJsonObject{{"refreshtoken", "ref-CCC333"}} << QByteArray(R"({"token":"tok-DDD444","expiresin":86400})")
            << QStringList{"ref-CCC333", "tok-DDD444"};
        QTest::newRow("verification code and certificate")
            << QJsonObject{{"caller", "1"}, {"type", 0}, {"code", "864209"}, {"certificate", "cert-EEE555"},
                           {"pre_certificate", "cert-FFF666"}, {"pre_code", "975310"}}
            << QByteArray(R"({"certificate":"cert-GGG777"})")
            << QStringList{"864209", "cert-EEE555", "cert-FFF666", "975310", "cert-GGG777"};
        QTest::newRow("external sign-in")
            << QJsonObject{{"identity_token", "idt-HHH888"}, {"verifycode", "vc-III999"}}
            << QByteArray("{\"url\":\"https:\\/\\/x\",\"apple_login_key\":\"alk-JJJ000\"}")
            << QStringList{"idt-HHH888", "vc-III999", "alk-JJJ000"};
        // Two of these values sit two objects deep in the reply, so hiding only top-level fields
        // in the log would not pass.
        QTest::newRow("storage and engine credentials")
            << QJsonObject{{"file", "a.mp3"}}
            << QByteArray(R"({"access_key_id":"akid-KKK","access_key_secret":"aks-LLL","security_token":"st-MMM",)"
                          R"("transfer_engine":{"config":{"key":"ek-NNN","secret":"es-OOO","url":"u"}}})")
            << QStringList{"akid-KKK", "aks-LLL", "st-MMM", "ek-NNN", "es-OOO"};
    }
    void secretsNeverReachTheLog()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QByteArray, replyResult);
        QFETCH(QStringList, secrets);
        // The session token belongs to no row, so it is added to the list of each one.
        UserManager::instance()->setToken(QStringLiteral("session-PPP123"));
        secrets << QStringLiteral("session-PPP123");
        // Half of the replies come back encrypted, as the server may send them.
        m_cloud.reply(kPath, CloudReply::envelope(QStringLiteral("000000"), QJsonDocument::fromJson(replyResult).object()));
        if (QTest::currentDataTag() == QLatin1String("token renewal")
            || QTest::currentDataTag() == QLatin1String("storage and engine credentials"))
            m_cloud.reply(kPath, CloudReply::encrypted("{\"error_code\":\"000000\",\"result\":" + replyResult + "}"));

        // Capturing starts before the request and lasts through the logout, so the lines written
        // by both are searched.
        LogCapture log;
        QByteArray received;
        post(body).onResponse([&](QByteArray data) { received = data; }).exec();
        QTRY_VERIFY(!received.isEmpty());
        UserManager::instance()->loginOut();

        // Proves that the request was logged at all; with an empty log the searches below would
        // pass without testing anything.
        QVERIFY(log.contains(QStringLiteral("req: ")));
        const QString all = log.messages().join(QLatin1Char('\n'));
        for (const QString &secret : secrets)
            QVERIFY2(!all.contains(secret), qPrintable(secret));
        // Neither the key prefix nor a whole key is ever written.
        QVERIFY(!all.contains(QString::fromLatin1(CloudCipher::keyPrefix())));
        // The callback still gets the real data, secrets included.
        for (const QString &secret : secrets)
            if (replyResult.contains(secret.toUtf8()))
                QVERIFY2(received.contains(secret.toUtf8()), qPrintable(secret));
    }
};

// The Q_OBJECT class is defined in this source file, so moc's output has to be included after it.
NERBO_TEST_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
