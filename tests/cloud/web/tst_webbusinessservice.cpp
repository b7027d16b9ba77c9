/*
 * Checks the WebBusinessService endpoint functions against a local TestCloud: which path and host
 * each one posts to, which body it sends, and what the caller gets back. Small adapters give the
 * different signatures one common form, so a single data table drives them all. Any reply the
 * server delivers normally reaches the callback, even with an error code in it, whereas a failed
 * request ends in a log line and a toast. Only transferGroup is shown to report failure to its
 * caller and to give up after a time limit. The stored account domain decides part of the path, so
 * init() clears it.
 */
#include "core/paths/CloudUrlPolicy.h"
#include "cloud/web/WebBusinessService.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/ToastRecorder.h"
#include "support/cloud/TestCloud.h"

#include <QElapsedTimer>

namespace {

// Sends one endpoint function with the given body, host flag and reply callback.
using Send = std::function<void(const QJsonObject &, bool, BytesCallback)>;

// Writes the account domain that the endpoint functions take as the sign of being signed in. An
// empty string means not signed in.
void setDomain(const QString &domain)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(SettingKeys::UserDomain),
                                      domain);
}

// For functions without a host parameter. The flag is dropped, so the table sets it to false for
// them.
Send withBody(void (*function)(const QJsonObject &, BytesCallback))
{
    return [function](const QJsonObject &body, bool, BytesCallback callback) { function(body, std::move(callback)); };
}

// The endpoint takes the callback before the host flag, the reverse of Send, so the lambda
// reorders the arguments.
Send withBodyAndHost(void (*function)(const QJsonObject &, BytesCallback, bool))
{
    return [function](const QJsonObject &body, bool host, BytesCallback callback) {
        function(body, std::move(callback), host);
    };
}

// The body is dropped here, so the server must see an empty param object. Rows using this adapter
// set bodyPassed to false.
Send emptyBody(void (*function)(BytesCallback))
{
    return [function](const QJsonObject &, bool, BytesCallback callback) { function(std::move(callback)); };
}

// The whole line as ToastRecorder returns it, including the leading "2 ", so comparisons are
// exact.
const QString kNetworkToast = QStringLiteral("2 Network error, please check your connection");

} // namespace

// QTest columns and QFETCH pass values through the meta-type system, which has to know these two
// types. The macros must stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(Send)
Q_DECLARE_METATYPE(CloudReply)

class TestWebBusinessService : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        // Stays in force for the whole run, unlike the stored domain, which init() empties each
        // time. It is undone in cleanupTestCase().
        CloudUrlPolicy::setAllowedForTesting({}, true);
    }
    void init()
    {
        m_cloud.reset();
        // Rows that need a stored domain set it themselves. One left behind would turn "center"
        // paths into "clientbizservice" paths in later rows.
        setDomain(QString());
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }

    // Builds 37 rows: 18 functions with a fixed path, 6 functions in three situations each, and
    // one direct call of request().
    void postsToItsPathAndHost_data()
    {
        QTest::addColumn<Send>("send");
        QTest::addColumn<bool>("bodyPassed"); // false: the function sends {}
        QTest::addColumn<bool>("hostFlag");
        QTest::addColumn<bool>("domainStored");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("userHost");

        using namespace WebBusinessService;
        struct Fixed { const char *name; Send send; bool body; const char *path; };
        // These functions go to the business host under the same path in every case, so one row
        // each is enough.
        const QList<Fixed> fixed{
            {"userBindEmail", withBody(userBindEmail), true, "clientbizservice/user/bind/email"},
            {"userBindPhone", withBody(userBindPhone), true, "clientbizservice/user/bind/phone"},
            {"baseConfigLinkUrl", emptyBody(baseConfigLinkUrl), false, "clientbizservice/base/config/link/url"},
            {"userDeleteCheck", withBody(userDeleteCheck), true, "clientbizservice/user/delete/check"},
            {"baseConfigPullEngine", withBody(baseConfigPullEngine), true, "clientbizservice/base/config/pull/engine"},
            {"userFeedbackV2", withBody(userFeedbackV2), true, "clientbizservice/user/feedback/v2"},
            {"transLiteralTranslation", withBody(transLiteralTranslation), true,
             "clientbizservice/trans/literalTranslation"},
            {"transferRecordOfflineComplete", withBody(transferRecordOfflineComplete), true,
             "clientbizservice/transfer/record/offline/complete"},
            {"voicePromptList", emptyBody(voicePromptList), false, "clientbizservice/voice/prompt/list"},
            {"userLoginRenewal", withBody(userLoginRenewal), true, "clientbizservice/user/login/renewal"},
            {"transferGroup",
             [](const QJsonObject &, bool, BytesCallback callback) { transferGroup(std::move(callback), nullptr); },
             false, "clientbizservice/transfer/group"},
            {"userUpdateEmail", withBody(userUpdateEmail), true, "clientbizservice/user/update/email"},
            {"userUpdateMobile", withBody(userUpdateMobile), true, "clientbizservice/user/update/mobile"},
            {"userUpdatePassword", withBody(userUpdatePassword), true, "clientbizservice/user/update/password"},
            {"userUpdate", withBody(userUpdate), true, "clientbizservice/user/update"},
            {"transferTimeUpload", withBody(transferTimeUpload), true, "clientbizservice/transfer/time/upload"},
            {"userDelete", withBody(userDelete), true, "clientbizservice/user/delete"},
            {"userInfo", withBody(userInfo), true, "clientbizservice/user/info"},
        };
        for (const Fixed &row : fixed)
            QTest::newRow(row.name) << row.send << row.body << false << false << QString::fromLatin1(row.path) << false;

        struct Prefixed { const char *name; Send send; bool body; const char *suffix; };
        // For these the first path segment is chosen at run time, so only the rest of the path is
        // listed.
        const QList<Prefixed> prefixed{
            {"baseConfigCountry",
             [](const QJsonObject &, bool host, BytesCallback callback) { baseConfigCountry(std::move(callback), host); },
             false, "/base/config/country"},
            {"userForgetPassword", withBodyAndHost(userForgetPassword), true, "/user/forget/password"},
            {"userAppleLoginInfo", withBodyAndHost(userAppleLoginInfo), true, "/user/apple/login/info"},
            {"userAppleJumpLogin", withBodyAndHost(userAppleJumpLogin), true, "/user/apple/jump/login"},
            {"userLogin", withBodyAndHost(userLogin), true, "/user/login"},
            {"userCheckRegister", withBodyAndHost(userCheckRegister), true, "/user/check/register"},
        };
        // The "center" prefix needs both the user host and no stored domain. For userLogin that
        // means "center/user/login" before sign-in, "clientbizservice/user/login" on the same host
        // once a domain is stored, and again "clientbizservice/user/login" when the business host
        // is asked for.
        for (const Prefixed &row : prefixed) {
            const QString suffix = QString::fromLatin1(row.suffix);
            QTest::addRow("%s before sign-in, user host", row.name)
                << row.send << row.body << true << false << QStringLiteral("center") + suffix << true;
            QTest::addRow("%s signed in, user host", row.name)
                << row.send << row.body << true << true << QStringLiteral("clientbizservice") + suffix << true;
            QTest::addRow("%s before sign-in, business host", row.name)
                << row.send << row.body << false << false << QStringLiteral("clientbizservice") + suffix << false;
        }
        QTest::newRow("request, verification code on the user host")
            << Send([](const QJsonObject &body, bool host, BytesCallback callback) {
                   // request() takes the path as given and adds no prefix, so "center" is written
                   // out here.
                   WebBusinessService::request(QStringLiteral("center/sms/code"), body, std::move(callback), host);
               })
            << true << true << false << "center/sms/code" << true;
    }
    void postsToItsPathAndHost()
    {
        QFETCH(Send, send);
        QFETCH(bool, bodyPassed);
        QFETCH(bool, hostFlag);
        QFETCH(bool, domainStored);
        QFETCH(QString, path);
        QFETCH(bool, userHost);
        if (domainStored)
            setDomain(m_cloud.baseUrl());
        // An error code is chosen deliberately, and its text serves as a marker that the raw reply
        // came through to the callback.
        m_cloud.reply(path, CloudReply::envelope(QStringLiteral("123456"), {}, QStringLiteral("refused")));

        // The row name makes each body different, so a body left from an earlier row could not
        // pass.
        const QJsonObject body{{QStringLiteral("probe"), QString::fromLatin1(QTest::currentDataTag())}};
        QByteArray received;
        int calls = 0;
        send(body, hostFlag, [&](QByteArray data) {
            received = data;
            ++calls;
        });
        // A reply with an error code still reaches the caller.
        QVERIFY(QTest::qWaitFor([&] { return calls > 0; }, 5000));
        // Gives a wrong second callback time to arrive before the count is checked.
        QTest::qWait(20);
        QCOMPARE(calls, 1);
        QVERIFY(received.contains("refused"));

        const QList<CloudRequest> requests = m_cloud.requests();
        QCOMPARE(requests.size(), 1);
        const CloudRequest &request = requests.first();
        QCOMPARE(request.path, path);
        // The path alone does not prove the host, since "clientbizservice" is used on both.
        QCOMPARE(request.api, userHost ? CloudRequest::Api::User : CloudRequest::Api::Business);
        QCOMPARE(request.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
        // Functions that take no body must still send an object, just an empty one.
        QCOMPARE(request.param(), bodyPassed ? body : QJsonObject());
    }

    void networkFailureLogsAndToastsOnly_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::newRow("server error") << CloudReply::httpStatus(500, "down");
        QTest::newRow("not found") << CloudReply::httpStatus(404);
    }
    // An HTTP error status is handled as a network failure: one toast and a log line, and the
    // caller's callback is never run. The 500 row has a body and the 404 row has none, with the
    // same outcome.
    void networkFailureLogsAndToastsOnly()
    {
        QFETCH(CloudReply, reply);
        m_cloud.reply(QStringLiteral("clientbizservice/user/info"), reply);
        ToastRecorder toasts;
        LogCapture log;
        int calls = 0;
        WebBusinessService::userInfo(QJsonObject(), [&](QByteArray) { ++calls; });
        QVERIFY(QTest::qWaitFor([&] { return !toasts.lines().isEmpty(); }, 5000));
        // The toast ends the wait above. The extra time lets a second toast or a late callback
        // show up before the counts are checked.
        QTest::qWait(50);
        QCOMPARE(toasts.lines(), QStringList{kNetworkToast});
        QCOMPARE(calls, 0);
        QVERIFY(log.contains(QStringLiteral("http route err=")));
    }

    void unreachableServerEndsInTheRouteError()
    {
        // A second server takes over the built-in address and is stopped at once, so the request
        // goes to a port where nothing answers.
        TestCloud closed;
        QVERIFY(closed.startAsBuiltIn());
        closed.stop();
        ToastRecorder toasts;
        int calls = 0;
        WebBusinessService::userInfo(QJsonObject(), [&](QByteArray) { ++calls; });
        const bool toasted = QTest::qWaitFor([&] { return !toasts.lines().isEmpty(); }, 5000);
        // Points the built-in address back at the shared server before the result is checked.
        // QVERIFY returns from the function on failure, and later tests would then still be
        // talking to the closed server.
        QVERIFY(m_cloud.startAsBuiltIn());
        QVERIFY(toasted);
        QCOMPARE(toasts.lines(), QStringList{kNetworkToast});
        QCOMPARE(calls, 0);
    }

    // Unlike userInfo, transferGroup also takes an error callback. It runs once, after the toast,
    // and the reply callback does not run.
    void transferGroupFailureToastsThenCallsTheCallerOnce()
    {
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/group"), CloudReply::httpStatus(502));
        ToastRecorder toasts;
        QStringList errors;
        QStringList toastsSeenByCallback;
        int replies = 0;
        WebBusinessService::transferGroup([&](QByteArray) { ++replies; },
                                          [&](QString error) {
                                              errors << error;
                                              // Copied inside the callback to record the order:
                                              // the toast must already be there at this moment.
                                              // The list read after the wait could not show that.
                                              toastsSeenByCallback = toasts.lines();
                                          });
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 5000));
        QTest::qWait(50);
        QCOMPARE(errors.size(), 1);
        QVERIFY(!errors.first().isEmpty());
        QCOMPARE(toastsSeenByCallback, QStringList{kNetworkToast});
        QCOMPARE(toasts.lines(), QStringList{kNetworkToast});
        QCOMPARE(replies, 0);
    }

    // With a server that accepts the request but never answers, the time limit alone ends the
    // call. It then looks like any other network failure, with one toast, one error and a log
    // line.
    void unansweredTransferGroupEndsAfterFiveSeconds()
    {
        m_cloud.reply(QStringLiteral("clientbizservice/transfer/group"), CloudReply::noReply());
        ToastRecorder toasts;
        LogCapture log;
        QStringList errors;
        int replies = 0;
        QElapsedTimer clock;
        // Started before the call, so the measured time cannot come out shorter than the real
        // wait.
        clock.start();
        qint64 endedAfter = -1;
        WebBusinessService::transferGroup([&](QByteArray) { ++replies; },
                                          [&](QString error) {
                                              errors << error;
                                              endedAfter = clock.elapsed();
                                          });
        // The wait is far longer than the limit under test, so a slow machine does not fail the
        // test. No upper bound is checked on the measured time.
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 15000));
        QTest::qWait(50);
        // Lets the held request go before the checks, because a failing check leaves the function
        // at once.
        m_cloud.releaseHeld();
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY2(endedAfter >= WebBusinessService::TransferGroupTimeoutMs * 95 / 100 - 10,
                 qPrintable(QString::number(endedAfter)));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(toasts.lines(), QStringList{kNetworkToast});
        QCOMPARE(replies, 0);
        QVERIFY(log.contains(QStringLiteral("http route err=")));
    }

    // Shows that the time limit belongs to transferGroup alone: userInfo is still waiting half a
    // second after that limit would have ended it.
    void otherFunctionsSetNoTimeOut()
    {
        m_cloud.reply(QStringLiteral("clientbizservice/user/info"), CloudReply::noReply());
        ToastRecorder toasts;
        WebBusinessService::userInfo(QJsonObject(), [](QByteArray) {});
        // Waits until the server really holds the request. Otherwise a request that was never sent
        // would also produce no toast, and the check below would pass for the wrong reason.
        QVERIFY(QTest::qWaitFor([&] { return m_cloud.heldCount() == 1; }, 5000));
        QTest::qWait(WebBusinessService::TransferGroupTimeoutMs + 500);
        QVERIFY(toasts.lines().isEmpty());
        // Releasing the request makes the failure arrive now, which proves it was still pending
        // and had not been dropped silently.
        m_cloud.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return !toasts.lines().isEmpty(); }, 5000)); // the 503 then
    }
};

NERBO_TEST_MAIN(TestWebBusinessService)
#include "tst_webbusinessservice.moc"
