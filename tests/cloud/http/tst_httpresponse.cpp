/*
 * Checks which callback HttpResponse runs when a reply succeeds, fails, is cut off or times out,
 * and who frees the reply afterwards. Tests register lambdas directly or take them from
 * callbackOf, which notes the calls in a Calls object. The response is a child of its network
 * reply, so a guarded pointer to that parent turning null shows that dispatch is over and nothing
 * more can be called. There is no reset between tests: registered replies and recorded requests
 * stay for the whole run.
 */
#include "cloud/http/HttpResponse.h"
#include "cloud/http/HttpService.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

namespace {

// Which callbacks ran, with what.
struct Calls
{
    // Kinds in the order they ran, so a second or unexpected call shows up as an extra entry.
    // Download progress is left out and kept in its own list.
    QList<int> kinds;
    // Turns null by itself when the reply is deleted, so it can be compared without touching freed
    // memory.
    QPointer<QNetworkReply> handedReply;
    QByteArray data;
    QVariantMap map;
    QString text;
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    QList<QPair<qint64, qint64>> progress;
};

// Builds a recording callback for the kind, wrapped in the exact std::function type, since the
// kind is later inferred from the type name held by the QVariant. The lambdas keep a reference to
// calls, so that object has to outlive the response.
QVariant callbackOf(int kind, Calls &calls)
{
    switch (kind) {
    case HttpResponse::FinishedReply:
        return QVariant::fromValue(ReplyCallback([&calls](QNetworkReply *reply) {
            calls.kinds << HttpResponse::FinishedReply;
            calls.handedReply = reply;
        }));
    case HttpResponse::FinishedBytes:
        return QVariant::fromValue(BytesCallback([&calls](QByteArray data) {
            calls.kinds << HttpResponse::FinishedBytes;
            calls.data = data;
        }));
    case HttpResponse::FinishedMap:
        return QVariant::fromValue(MapCallback([&calls](QVariantMap map) {
            calls.kinds << HttpResponse::FinishedMap;
            calls.map = map;
        }));
    case HttpResponse::DownloadProgress:
        // Does not add to kinds, because the number of progress calls depends on how the data
        // arrives and would make exact comparisons impossible.
        return QVariant::fromValue(ProgressCallback([&calls](qint64 received, qint64 total) {
            calls.progress.append({received, total});
        }));
    case HttpResponse::ErrorCode:
        return QVariant::fromValue(ErrorCodeCallback([&calls](QNetworkReply::NetworkError code) {
            calls.kinds << HttpResponse::ErrorCode;
            calls.code = code;
        }));
    case HttpResponse::ErrorText:
        return QVariant::fromValue(ErrorTextCallback([&calls](QString text) {
            calls.kinds << HttpResponse::ErrorText;
            calls.text = text;
        }));
    case HttpResponse::ErrorCodeReply:
        return QVariant::fromValue(ErrorCodeReplyCallback([&calls](QNetworkReply::NetworkError code, QNetworkReply *reply) {
            calls.kinds << HttpResponse::ErrorCodeReply;
            calls.code = code;
            calls.handedReply = reply;
        }));
    case HttpResponse::ErrorTextReply:
        return QVariant::fromValue(ErrorTextReplyCallback([&calls](QString text, QNetworkReply *reply) {
            calls.kinds << HttpResponse::ErrorTextReply;
            calls.text = text;
            calls.handedReply = reply;
        }));
    }
    // A value without a case yields an invalid QVariant, which has no type name to infer from.
    return QVariant();
}

// Receives the reply data through a slot, as an object receiver does.
class SlotReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QByteArray> received;
public slots:
    // Found by its text "1onData(QByteArray)" in objectReceiverGetsTheSignal; after a rename the
    // code would still compile, but the connection would fail at run time.
    void onData(QByteArray data) { received << data; }
};

} // namespace

// Lets addColumn and QFETCH carry a CloudReply. The macro specialises a Qt template and has to
// stand at global scope, which is why the unnamed namespace is closed before it and opened again
// after it.
Q_DECLARE_METATYPE(CloudReply)

namespace {

const QString kJson = QStringLiteral("ok/json");
const QString kNever = QStringLiteral("slow/never");
// Must stay without a registered reply, since the tests count on the 404 it produces.
const QString kMissing = QStringLiteral("no/such/endpoint");

} // namespace

class TestHttpResponse : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;

    // Returns an unsent builder with no callbacks, so each test adds exactly the ones it wants to
    // examine.
    HttpRequest post(const QString &path)
    {
        return HttpService::instance()->post(path, QString(), false).header(QNetworkRequest::ContentTypeHeader,
                                                                            QStringLiteral("application/json"));
    }

    // The reply behind a response, watched until it is freed.
    static QPointer<QObject> replyOf(HttpResponse *response) { return response ? response->parent() : nullptr; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        // The uneven blanks and the 1.50 would not survive parsing and writing out again, so
        // comparing bytes exposes such a detour. kindPrecedence repeats this literal; change both
        // together.
        m_cloud.reply(kJson, CloudReply::json(QByteArray(R"({ "desc" : "x" ,"list":[1, 2],"n":1.50 })")));
        // Requests to this path stay open until they time out or releaseHeld() is called.
        m_cloud.reply(kNever, CloudReply::noReply());
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void replyDataAsItCame_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("JSON object byte for byte") << CloudReply::json(QByteArray(" {\"a\" : 1}\n")) << QByteArray(" {\"a\" : 1}\n");
        QTest::newRow("JSON array byte for byte") << CloudReply::json(QByteArray("[1,\t2]")) << QByteArray("[1,\t2]");
        // The escaped bytes form one non-ASCII character in UTF-8, so a lossy text conversion
        // after decryption would change the result.
        QTest::newRow("encrypted with the request's key")
            << CloudReply::encrypted("{\"error_code\":\"000000\",\"result\":{\"v\":\"\xe4\xb8\xad\"}}")
            << QByteArray("{\"error_code\":\"000000\",\"result\":{\"v\":\"\xe4\xb8\xad\"}}");
        // 32 bytes fill two cipher blocks exactly, so the padding is a third block of its own and
        // has to be removed completely.
        QTest::newRow("encrypted, a whole padding block") << CloudReply::encrypted(QByteArray(32, 'k')) << QByteArray(32, 'k');
        QTest::newRow("empty body") << CloudReply::json(QByteArray()) << QByteArray();
        // Four Base64 characters decode to three bytes, which is no multiple of 16. The data
        // callback still runs, but with an empty array.
        QTest::newRow("not whole cipher blocks") << CloudReply::json(QByteArray("YWJj")) << QByteArray();
    }
    void replyDataAsItCame()
    {
        QFETCH(CloudReply, reply);
        QFETCH(QByteArray, expected);
        // A path of its own for each row keeps a reply registered by an earlier row from
        // answering.
        const QString path = QStringLiteral("data/") + QString::fromLatin1(QTest::currentDataTag());
        m_cloud.reply(path, reply);
        int calls = 0;
        // A start value that no row expects; with an empty one, the rows expecting empty data
        // could not tell a call from no call.
        QByteArray received = "not called";
        HttpResponse *response = post(path).onResponse([&](QByteArray data) {
                                              ++calls;
                                              received = data;
                                          })
                                     .exec();
        // Taken before the event loop runs again, while the reply still has to exist.
        QPointer<QObject> watched = replyOf(response);
        QVERIFY(watched);
        // Waits for the reply to be freed rather than for the first call, so that a second call
        // would be counted as well.
        QTRY_VERIFY(watched.isNull());
        QCOMPARE(calls, 1);
        QCOMPARE(received, expected);
    }

    void kindPrecedence_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<int>>("registered");
        QTest::addColumn<QList<int>>("called");
        QTest::addColumn<bool>("replyHandedOver");
        using K = HttpResponse;
        // On success the order is reply object, data, map. The kinds are registered in the reverse
        // order here, so the result cannot come from the order of registration.
        QTest::newRow("reply object first") << kJson << QList<int>{K::FinishedMap, K::FinishedBytes, K::FinishedReply, K::ErrorText}
                                            << QList<int>{K::FinishedReply} << true;
        QTest::newRow("data before map") << kJson << QList<int>{K::FinishedMap, K::FinishedBytes, K::ErrorTextReply}
                                         << QList<int>{K::FinishedBytes} << false;
        QTest::newRow("map alone") << kJson << QList<int>{K::FinishedMap} << QList<int>{K::FinishedMap} << false;
        QTest::newRow("success with only error callbacks") << kJson << QList<int>{K::ErrorText, K::ErrorCode}
                                                           << QList<int>{} << false;
        // On failure the order is text with reply, code with reply, text, code. The data callback
        // in the list must stay silent.
        QTest::newRow("error text and reply first")
            << kMissing << QList<int>{K::ErrorCode, K::ErrorText, K::ErrorCodeReply, K::ErrorTextReply, K::FinishedBytes}
            << QList<int>{K::ErrorTextReply} << true;
        QTest::newRow("error code and reply next") << kMissing << QList<int>{K::ErrorCode, K::ErrorText, K::ErrorCodeReply}
                                                   << QList<int>{K::ErrorCodeReply} << true;
        QTest::newRow("error text before code") << kMissing << QList<int>{K::ErrorCode, K::ErrorText}
                                                << QList<int>{K::ErrorText} << false;
        QTest::newRow("error code alone") << kMissing << QList<int>{K::ErrorCode} << QList<int>{K::ErrorCode} << false;
        // Success callbacks are no fallback for a failure: nothing runs, yet the reply is still
        // freed.
        QTest::newRow("404 with only a reply callback") << kMissing << QList<int>{K::FinishedBytes, K::FinishedReply}
                                                        << QList<int>{} << false;
    }
    void kindPrecedence()
    {
        QFETCH(QString, path);
        QFETCH(QList<int>, registered);
        QFETCH(QList<int>, called);
        QFETCH(bool, replyHandedOver);
        Calls calls;
        HttpRequest request = post(path);
        // Registers in the row's order; one matching callback at most may run, whatever else is
        // registered.
        for (int kind : registered)
            request.addCallback(callbackOf(kind, calls));
        HttpResponse *response = request.exec();
        QPointer<QObject> watched = replyOf(response);
        QVERIFY(watched);
        // Requests to one path add up over the rows because nothing resets the cloud, hence at
        // least one instead of exactly one.
        QTRY_VERIFY(m_cloud.requests(path).size() >= 1);
        if (replyHandedOver) {
            QTRY_COMPARE(calls.kinds, called);
            // Leaves time for a wrong second call or a deferred deletion to happen before the
            // checks.
            QTest::qWait(50);
            // The receiver owns the reply now.
            QVERIFY(watched);
            QCOMPARE(calls.handedReply.data(), watched.data());
            // HttpResponse leaves a reply alone once it has been handed over, so the test has to
            // delete it, and the response goes with it as its child.
            delete calls.handedReply.data();
        } else {
            // Freed after dispatch, whether a callback matched or not.
            QTRY_VERIFY(watched.isNull());
            QCOMPARE(calls.kinds, called);
        }
        if (called.contains(HttpResponse::FinishedBytes))
            QCOMPARE(calls.data, QByteArray(R"({ "desc" : "x" ,"list":[1, 2],"n":1.50 })"));
        if (called.contains(HttpResponse::FinishedMap))
            QCOMPARE(calls.map.value(QStringLiteral("list")).toList().size(), 2);
        // The text comes from the network reply's error string, which includes the server's reason
        // phrase for a 404.
        if (called.contains(HttpResponse::ErrorText) || called.contains(HttpResponse::ErrorTextReply))
            QVERIFY2(calls.text.contains(QStringLiteral("Not Found")), qPrintable(calls.text));
        if (called.contains(HttpResponse::ErrorCode) || called.contains(HttpResponse::ErrorCodeReply))
            QCOMPARE(calls.code, QNetworkReply::ContentNotFoundError);
    }

    // Within one kind the order of registration decides, unlike between kinds. The error callback
    // placed between the two data callbacks must not disturb this, and the second half checks the
    // same for errors.
    void firstRegisteredWins()
    {
        QList<QString> order;
        HttpResponse *response = post(kJson)
                                     .onResponse([&](QByteArray) { order << QStringLiteral("first"); })
                                     .onError([&](QString) { order << QStringLiteral("error"); })
                                     .onResponse([&](QByteArray) { order << QStringLiteral("second"); })
                                     .exec();
        QPointer<QObject> watched = replyOf(response);
        QTRY_VERIFY(watched.isNull());
        QCOMPARE(order, QList<QString>{QStringLiteral("first")});

        order.clear();
        response = post(kMissing)
                       .onError([&](QString) { order << QStringLiteral("first error"); })
                       .onError([&](QString) { order << QStringLiteral("second error"); })
                       .exec();
        watched = replyOf(response);
        QTRY_VERIFY(watched.isNull());
        QCOMPARE(order, QList<QString>{QStringLiteral("first error")});
    }

    // Qt may report a reply whose connection closed before its announced length as finished
    // without error; it reaches the error callbacks only, never the data ones.
    void cutOffReplyIsAFailure_data()
    {
        // Number of body bytes sent before the connection closes; the full length is 42, so 41 is
        // the closest miss.
        QTest::addColumn<int>("sent");
        QTest::newRow("headers only") << 0;
        QTest::newRow("part of the body") << 10;
        QTest::newRow("all but the last byte") << 41;
    }
    void cutOffReplyIsAFailure()
    {
        QFETCH(int, sent);
        const QByteArray body(R"({"code":"000000","desc":"","data":{"n":1}})");
        // Guards the literal above: if its length changed, the row with 41 bytes would no longer
        // stop one byte short.
        QCOMPARE(body.size(), 42);
        m_cloud.reply(QStringLiteral("cut"), CloudReply::cutOff(body, sent));
        // Which way Qt reports the early close can differ from one run to the next, so a single
        // round might not meet both.
        for (int round = 0; round < 20; ++round) {
            Calls calls;
            HttpResponse *response = post(QStringLiteral("cut"))
                                         .addCallback(callbackOf(HttpResponse::FinishedBytes, calls))
                                         .addCallback(callbackOf(HttpResponse::ErrorCode, calls))
                                         .exec();
            QPointer<QObject> watched = replyOf(response);
            QTRY_VERIFY(watched.isNull());
            QCOMPARE(calls.kinds, QList<int>{HttpResponse::ErrorCode});
            // The same code is expected in all rounds, also when Qt itself reported no error.
            QCOMPARE(calls.code, QNetworkReply::RemoteHostClosedError);
        }
    }

    // The time-out aborts the reply, which ends it with an error; the ordinary error path then
    // runs the callback once and frees the reply.
    void timeOutAbortsOnceAndFrees()
    {
        QStringList errors;
        bool replied = false;
        QElapsedTimer clock;
        clock.start();
        HttpResponse *response = post(kNever)
                                     .timeout(300)
                                     .onResponse([&](QByteArray) { replied = true; })
                                     .onError([&](QString text) { errors << text; })
                                     .exec();
        QPointer<QObject> watched = replyOf(response);
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 5000);
        // Allows 10 ms for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 290);
        QCOMPARE(errors.size(), 1);
        // Searches for the common stem without regard to case, so "canceled" and "cancelled" both
        // match.
        QVERIFY2(errors.first().contains(QStringLiteral("cancel"), Qt::CaseInsensitive), qPrintable(errors.first()));
        QTest::qWait(100);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!replied);
    }

    // The receiver keeps the finished reply alive beyond the 200 ms, so the time-out falls due
    // while the object still exists. It must neither delete it nor report an error.
    void timeOutLeavesAFinishedReplyAlone()
    {
        Calls calls;
        HttpResponse *response = post(kJson)
                                     .timeout(200)
                                     .addCallback(callbackOf(HttpResponse::FinishedReply, calls))
                                     .addCallback(callbackOf(HttpResponse::ErrorText, calls))
                                     .exec();
        QPointer<QObject> watched = replyOf(response);
        QTRY_COMPARE(calls.kinds, QList<int>{HttpResponse::FinishedReply});
        // Twice the time-out, so the deadline has surely passed before the checks.
        QTest::qWait(400);
        QVERIFY(watched);
        QCOMPARE(calls.kinds, QList<int>{HttpResponse::FinishedReply});
        delete watched.data();
    }

    // Zero or less means no limit. Treating 0 as a real interval would abort the request at once.
    void noTimeOutForZeroOrLess_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }
    void noTimeOutForZeroOrLess()
    {
        QFETCH(int, ms);
        QStringList errors;
        HttpResponse *response = post(kNever).timeout(ms).onError([&](QString text) { errors << text; }).exec();
        QPointer<QObject> watched = replyOf(response);
        // Makes sure the cloud has received the request and is holding it, so the silence that
        // follows is not just a slow start.
        QTRY_COMPARE(m_cloud.heldCount(), 1);
        QTest::qWait(200);
        QVERIFY(errors.isEmpty());
        QVERIFY(watched);
        // Once the held reply goes, the reply ends and is freed.
        m_cloud.releaseHeld();
        QTRY_VERIFY(watched.isNull());
        // The released request ends without a usable reply, which counts as a failure and is
        // reported exactly once.
        QCOMPARE(errors.size(), 1);
    }

    void downloadProgressOnlyToItsKind()
    {
        const QByteArray big(200000, 'p');
        m_cloud.reply(QStringLiteral("big"), CloudReply::json("[\"" + big + "\"]"));
        Calls calls;
        HttpResponse *response = post(QStringLiteral("big"))
                                     .addCallback(callbackOf(HttpResponse::DownloadProgress, calls))
                                     .addCallback(callbackOf(HttpResponse::FinishedBytes, calls))
                                     .exec();
        QPointer<QObject> watched = replyOf(response);
        QTRY_VERIFY(watched.isNull());
        QVERIFY(!calls.progress.isEmpty());
        // The body is the 200000 characters plus two brackets and two quotes, so the last report
        // has to show 200004 bytes.
        QCOMPARE(calls.progress.last().first, qint64(big.size() + 4));
        QCOMPARE(calls.kinds, QList<int>{HttpResponse::FinishedBytes});
    }

    void inferredKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        // Needed only as an argument: the callbacks built from it are asked for their type name
        // and never run.
        Calls unused;
        // Relies on the kinds being consecutive values, each with a case in callbackOf. A kind
        // added after ErrorTextReply would not be covered until the upper bound is moved.
        for (int kind = HttpResponse::FinishedReply; kind <= HttpResponse::ErrorTextReply; ++kind)
            QTest::newRow(callbackOf(kind, unused).typeName()) << QString::fromLatin1(callbackOf(kind, unused).typeName())
                                                              << kind;
        // Qt's SLOT() macro puts a 1 before the signature and SIGNAL() a 2. The kind follows from
        // the parameter list, not from the slot's name.
        QTest::newRow("slot taking data") << "1onData(QByteArray)" << int(HttpResponse::FinishedBytes);
        // Blanks after the comma, or before the asterisk as in the next row, must not prevent a
        // match.
        QTest::newRow("slot with blanks") << "1onProgress(qint64, qint64)" << int(HttpResponse::DownloadProgress);
        QTest::newRow("slot taking text and reply") << "1onFail(QString,QNetworkReply *)" << int(HttpResponse::ErrorTextReply);
        // Text that fits no supported parameter list gives 0, as do the signal notation and the
        // empty text below.
        QTest::newRow("slot without parameters") << "1onDone()" << 0;
        QTest::newRow("signal notation") << "2finished(QByteArray)" << 0;
        QTest::newRow("other type") << "QString" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void inferredKinds()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QCOMPARE(HttpResponse::inferCallbackKind(text), kind);
    }

    void unsupportedCallbackIsDropped()
    {
        LogCapture log;
        bool called = false;
        HttpResponse *response = post(kJson)
                                     .addCallback(QVariant::fromValue(QStringLiteral("not a callback")))
                                     .onResponse([&](QByteArray) { called = true; })
                                     .exec();
        QVERIFY(log.contains(QStringLiteral("Not find support Method!QString")));
        // The kinds are resolved while the response is being built, so this can be checked before
        // the event loop runs and the reply can be freed.
        QCOMPARE(response->callbacks().size(), 1);
        QCOMPARE(response->callbacks().firstKey(), int(HttpResponse::FinishedBytes));
        QPointer<QObject> watched = replyOf(response);
        QTRY_VERIFY(watched.isNull());
        QVERIFY(called);
    }

    void objectReceiverGetsTheSignal()
    {
        // Declared before the reply and the response, so it is still alive when the signal is
        // delivered.
        SlotReceiver receiver;
        m_cloud.reply(QStringLiteral("raw/data"), CloudReply::json(QByteArray("{\"r\":1}")), TestCloud::Route::Raw);
        QNetworkReply *reply = HttpService::instance()->get(
            QNetworkRequest(QUrl(m_cloud.rootUrl() + QStringLiteral("raw/data"))));
        HttpCallbackMap callbacks;
        // For an object receiver the pair holds the slot's text and the object; for a function it
        // holds the type name and the function itself.
        callbacks.insert(HttpResponse::AutoInfer,
                         qMakePair(QStringLiteral("1onData(QByteArray)"), QVariant::fromValue<QObject *>(&receiver)));
        // Built by hand, without HttpRequest. The test does not delete it, because it goes
        // together with the reply whose end is awaited below.
        auto *response = new HttpResponse(reply, callbacks, -1, QStringLiteral("12345678"));
        QCOMPARE(response->callbacks().firstKey(), int(HttpResponse::FinishedBytes));
        QPointer<QNetworkReply> watched = reply;
        QTRY_COMPARE(receiver.received, QList<QByteArray>{QByteArray("{\"r\":1}")});
        QTRY_VERIFY(watched.isNull());
    }
};

NERBO_TEST_MAIN(TestHttpResponse)
#include "tst_httpresponse.moc"
