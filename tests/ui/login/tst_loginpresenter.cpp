/*
 * Drives a LoginPresenter through the signals of a recording view and checks three ends: the
 * requests that reach the test cloud, the calls that come back to the view, and the user id kept
 * after a sign-in. A test scripts the cloud's reply first, then emits a view signal, then waits,
 * because answers arrive through the event loop. Settings, UserManager and the cloud outlive a
 * single test, so the fixture resets them before each data row and builds a new view and
 * presenter. Where the expected outcome is that the view hears nothing, a log line or a fixed
 * pause marks the moment to check.
 */
#include "account/UserAccount.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"
#include "ui/login/LoginPresenter.h"

#include <QJsonArray>

namespace {

// The result code that the rows below expect to count as success. Envelopes with another code,
// such as 100001 or 010203, are expected to take the refused path.
const QString kOk = QStringLiteral("000000");
// Long enough for a loaded sanitizer build to take a request's answer.
constexpr int kWaitMs = 20000;

// A sign-in page that writes down what the presenter tells it.
class SignInView : public QObject, public ILoginView
{
    Q_OBJECT
public:
    void load() override {}
    void onGetCommonlyCountries(QJsonValue data) override
    {
        // QJsonDocument holds only an object or an array, so the value is wrapped in an array to
        // be printable whatever its type. A list holding "de" is recorded as [["de"]] and an empty
        // string as [""].
        calls << QStringLiteral("countries ") + QString::fromUtf8(QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact));
    }
    void onUserCheckCode(bool succ, bool exist, QString desc) override
    {
        // Booleans are recorded as 1 or 0. The free text goes in last, so a percent sign in it
        // cannot be taken for a place marker by a later arg call.
        calls << QStringLiteral("check %1 %2 %3").arg(succ).arg(exist).arg(desc);
    }
    void onVerifyCodeChecked(bool succ, QString text) override { calls << QStringLiteral("code %1 %2").arg(succ).arg(text); }
    void onSendVerifyCode(bool succ, QString desc) override { calls << QStringLiteral("sent %1 %2").arg(succ).arg(desc); }
    // An empty text leaves a trailing space, giving "login 0 ", and the transport test compares
    // against exactly that.
    void onLogin(bool result, QString desc) override { calls << QStringLiteral("login %1 %2").arg(result).arg(desc); }
    // The two-argument form of arg fills both places in one pass, so an escape such as %2F inside
    // the url is not replaced by the key.
    void onGetAppIdLoginUrl(QString url, QString key) override { calls << QStringLiteral("url %1 %2").arg(url, key); }

    // One entry per call, in order of arrival. Tests compare the whole list, so a repeated or
    // unexpected call fails them as well as a missing one.
    QStringList calls;

signals:
    // These signals override virtual functions of ILoginView and get their bodies from moc.
    // Emitting one plays the part of the user acting on the page.
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void getCommonlyCountries() override;
    void userCheck(QString userName, int type) override;
    void sendVerifyCode(QString userName, int type, int sendType) override;
    void verifyCodeChecked(QString userName, int type, QString code, int sendType) override;
    void login(QJsonObject data) override;
    void forgetLogin(QJsonObject data) override;
    void getAppIdLoginUrl() override;
    void getAppIdLoginCode(QString key) override;
};

using Ask = std::function<void(SignInView *)>;

// Writes to the shared login group of the settings. The value stays until it is overwritten, which
// is why init sets both keys that the tests depend on.
void setLogin(const char *key, const QString &value)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), value);
}

// Used for both sign-in and forgotten password, and expected to reach the cloud unchanged. The
// password value is also the text that the log checks search for.
const QJsonObject kSignInBody{{QStringLiteral("content"), QStringLiteral("a@b.c")},
                              {QStringLiteral("password"), QStringLiteral("5f933566e6a228758725650790720349")},
                              {QStringLiteral("type"), 5}};

// Builds the result of a successful sign-in. Both tokens derive from the user id, so session("u9")
// carries tok-u9 and ref-u9, which the log checks can look for by name.
QJsonObject session(const QString &userId)
{
    return QJsonObject{{QStringLiteral("userid"), userId},
                       {QStringLiteral("token"), QStringLiteral("tok-") + userId},
                       {QStringLiteral("refreshtoken"), QStringLiteral("ref-") + userId},
                       {QStringLiteral("token_expire"), 86400}};
}

} // namespace

// Both types are used as test data columns, and QFETCH needs them known to the meta-type system.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Ask)
Q_DECLARE_METATYPE(CloudReply)

class TestLoginPresenter : public QObject
{
    Q_OBJECT

    TestCloud m_cloud;
    // Created in init and deleted in cleanup, so no recorded call and no pending request number
    // carries over from one data row to the next.
    SignInView *m_view = nullptr;
    LoginPresenter *m_presenter = nullptr;

private slots:
    void initTestCase()
    {
        // Signed-out rows leave the user domain empty and still expect their requests here, so the
        // cloud has to be up as the built-in address before a presenter is made.
        QVERIFY(m_cloud.startAsBuiltIn());
        // The url policy and the program folder are process-wide overrides; cleanupTestCase puts
        // both back.
        CloudUrlPolicy::setAllowedForTesting({}, true);
        SystemConfig::setAppDirPathForTests(TestEnvironment::freshFolder(QStringLiteral("program")));
        UserAccount::install();
    }
    void init()
    {
        m_cloud.reset();
        // An empty domain is the signed-out state. Rows that need the signed-in state write the
        // domain themselves.
        setLogin(SettingKeys::UserDomain, QString());
        // A marker id: a sign-in that fails must leave "before" in place, while a successful one
        // replaces it.
        setLogin(SettingKeys::UserUserId, QStringLiteral("before"));
        m_view = new SignInView;
        m_presenter = new LoginPresenter(m_view);
    }
    void cleanup()
    {
        // Also runs after a failed test, so answers still held by a test that stopped early are
        // let go here.
        m_cloud.releaseHeld();
        // The presenter was given a pointer to the view, so it goes first and never outlives it.
        delete m_presenter;
        delete m_view;
        QVERIFY(m_cloud.settle());
    }
    void cleanupTestCase()
    {
        CloudUrlPolicy::resetForTesting();
        SystemConfig::setAppDirPathForTests(QString());
    }

    // Ten requests in two states give twenty rows. Signing in moves most paths from center to
    // clientbizservice, but the four code routes, sms and e-mail, stay on center in both.
    void eachSlotSendsItsPathAndBody_data()
    {
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");

        for (const bool signedIn : {false, true}) {
            const QString prefix = signedIn ? QStringLiteral("clientbizservice") : QStringLiteral("center");
            const char *state = signedIn ? " (signed in)" : " (signed out)";
            // The explicit return type keeps the reference that newRow returns, so the values
            // streamed after row(...) land in the row just created.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QLatin1String(name) + QLatin1String(state))); };
            row("countries") << Ask([](SignInView *v) { emit v->getCommonlyCountries(); }) << signedIn
                             << prefix + "/base/config/country" << QJsonObject();
            row("user check") << Ask([](SignInView *v) { emit v->userCheck("a@b.c", 5); }) << signedIn
                              << prefix + "/user/check/register"
                              << QJsonObject{{"content", "a@b.c"}, {"type", 5}};
            // The channel picks the route and is not sent: 0 leads to sms with the account as
            // "caller", 5 to e-mail with it as "email". The "type" in the body is the last
            // argument, here 2.
            row("sms code") << Ask([](SignInView *v) { emit v->sendVerifyCode("13800000000", 0, 2); }) << signedIn
                            << "center/sms/code" << QJsonObject{{"caller", "13800000000"}, {"type", 2}};
            row("e-mail code") << Ask([](SignInView *v) { emit v->sendVerifyCode("a@b.c", 5, 3); }) << signedIn
                               << "center/email/code" << QJsonObject{{"email", "a@b.c"}, {"type", 3}};
            row("sms check") << Ask([](SignInView *v) { emit v->verifyCodeChecked("138", 0, "4711", 1); }) << signedIn
                             << "center/sms/check/code" << QJsonObject{{"caller", "138"}, {"type", 1}, {"code", "4711"}};
            row("e-mail check") << Ask([](SignInView *v) { emit v->verifyCodeChecked("a@b.c", 5, "4711", 1); })
                                << signedIn << "center/email/check/code"
                                << QJsonObject{{"email", "a@b.c"}, {"type", 1}, {"code", "4711"}};
            row("login") << Ask([](SignInView *v) { emit v->login(kSignInBody); }) << signedIn
                         << prefix + "/user/login" << kSignInBody;
            row("forgotten password") << Ask([](SignInView *v) { emit v->forgetLogin(kSignInBody); }) << signedIn
                                      << prefix + "/user/forget/password" << kSignInBody;
            row("sign-in page") << Ask([](SignInView *v) { emit v->getAppIdLoginUrl(); }) << signedIn
                                << prefix + "/user/apple/jump/login" << QJsonObject();
            row("sign-in poll") << Ask([](SignInView *v) { emit v->getAppIdLoginCode("k-123"); }) << signedIn
                                << prefix + "/user/apple/login/info" << QJsonObject{{"key", "k-123"}};
        }
    }
    void eachSlotSendsItsPathAndBody()
    {
        QFETCH(Ask, ask);
        QFETCH(bool, signedIn);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        // The presenter already exists at this point, so signed-in rows pass only if the domain is
        // looked up when the request is made, not at construction.
        if (signedIn)
            setLogin(SettingKeys::UserDomain, m_cloud.baseUrl());
        // A refusal is enough, since only the outgoing request is examined, and it keeps a login
        // row from storing a session.
        m_cloud.reply(path, CloudReply::envelope(QStringLiteral("100001")));
        ask(m_view);
        QVERIFY(m_cloud.waitForRequests(1, kWaitMs));
        const CloudRequest request = m_cloud.requests().first();
        QCOMPARE(request.path, path);
        QCOMPARE(request.api, CloudRequest::Api::User);
        QCOMPARE(request.param(), body);
    }

    void otherChannelsSendNothing()
    {
        LogCapture log;
        emit m_view->sendVerifyCode(QStringLiteral("x"), 3, 1);
        emit m_view->verifyCodeChecked(QStringLiteral("x"), 1, QStringLiteral("code-Kx4q"), 1);
        // A request that must not happen gives nothing to wait for, so a fixed pause allows a
        // stray one to show up.
        QTest::qWait(200);
        QCOMPARE(m_cloud.requestCount(), 0);
        QVERIFY(m_view->calls.isEmpty());
        // The log names the unknown channel, but the code typed by the user must stay out of it.
        QVERIFY(log.contains(QStringLiteral("unknown channel 3")));
        QVERIFY(!log.contains(QStringLiteral("code-Kx4q")));
    }

    void repliesReachTheView_data()
    {
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<QString>("path");
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("call");
        // Shared by the refused rows: each kind of request has to turn the same refusal into its
        // own view call.
        const CloudReply refused = CloudReply::envelope("100001", {}, "no");
        const Ask countries = [](SignInView *v) { emit v->getCommonlyCountries(); };
        // Only the value under "countries" is handed on. After a refusal the view is still called,
        // with an empty string, so the page is not left waiting.
        QTest::newRow("countries") << countries << "center/base/config/country"
                                   << CloudReply::envelope(kOk, {{"countries", QJsonArray{"de"}}}) << R"(countries [["de"]])";
        QTest::newRow("countries refused") << countries << "center/base/config/country" << refused << R"(countries [""])";
        const Ask check = [](SignInView *v) { emit v->userCheck("a", 5); };
        QTest::newRow("user exists") << check << "center/user/check/register"
                                     << CloudReply::envelope(kOk, {{"exist", true}}, "d") << "check 1 1 d";
        QTest::newRow("user check refused") << check << "center/user/check/register" << refused << "check 0 0 no";
        const Ask code = [](SignInView *v) { emit v->verifyCodeChecked("a", 5, "4711", 1); };
        // The text has two meanings: the certificate when the code was accepted, the cloud's
        // description when it was refused.
        QTest::newRow("code checked") << code << "center/email/check/code"
                                      << CloudReply::envelope(kOk, {{"certificate", "cert-1"}}) << "code 1 cert-1";
        QTest::newRow("code refused") << code << "center/email/check/code" << refused << "code 0 no";
        QTest::newRow("code sent") << Ask([](SignInView *v) { emit v->sendVerifyCode("a", 5, 1); })
                                   << "center/email/code" << CloudReply::envelope(kOk, {}, "sent") << "sent 1 sent";
        QTest::newRow("https page") << Ask([](SignInView *v) { emit v->getAppIdLoginUrl(); })
                                    << "center/user/apple/jump/login"
                                    << CloudReply::envelope(kOk, {{"url", "https://id.example/x?a=1"}, {"apple_login_key", "k"}})
                                    << "url https://id.example/x?a=1 k";
    }
    void repliesReachTheView()
    {
        QFETCH(Ask, ask);
        QFETCH(QString, path);
        QFETCH(CloudReply, reply);
        QFETCH(QString, call);
        m_cloud.reply(path, reply);
        ask(m_view);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->calls, QStringList{call}, kWaitMs);
    }

    // Two requests of a kind out at once: only the answer to the later one reaches the view,
    // whichever comes first.
    void onlyTheAnswerToTheLaterRequestReachesTheView_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Ask>("first");
        QTest::addColumn<Ask>("second");
        QTest::addColumn<QString>("call");
        QTest::newRow("account check") << "center/user/check/register"
                                       << Ask([](SignInView *v) { emit v->userCheck("a@b.c", 5); })
                                       << Ask([](SignInView *v) { emit v->userCheck("z@y.x", 5); }) << "check 1 0 z@y.x";
        QTest::newRow("code request") << "center/email/code"
                                      << Ask([](SignInView *v) { emit v->sendVerifyCode("a@b.c", 5, 1); })
                                      << Ask([](SignInView *v) { emit v->sendVerifyCode("z@y.x", 5, 1); })
                                      << "sent 1 z@y.x";
        QTest::newRow("code check") << "center/email/check/code"
                                    << Ask([](SignInView *v) { emit v->verifyCodeChecked("a@b.c", 5, "111111", 1); })
                                    << Ask([](SignInView *v) { emit v->verifyCodeChecked("z@y.x", 5, "222222", 1); })
                                    << "code 1 cert-z@y.x";
    }
    void onlyTheAnswerToTheLaterRequestReachesTheView()
    {
        QFETCH(QString, path);
        QFETCH(Ask, first);
        QFETCH(Ask, second);
        QFETCH(QString, call);
        // each answer names the account it is about
        m_cloud.on(path, [](const CloudRequest &request) {
            const QJsonObject param = request.param();
            // The account check sends its account as "content", the code routes as "email".
            // Echoing it in the answer shows which request a view call belongs to.
            const QString account = param.value(QLatin1String(param.contains("content") ? "content" : "email")).toString();
            return CloudReply::heldBackUntilReleased(CloudReply::envelope(
                kOk, {{"exist", false}, {"certificate", QStringLiteral("cert-") + account}}, account));
        });
        first(m_view);
        // Waiting until the first request is held fixes the order of arrival and makes sure that
        // both are outstanding when the answers are released.
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 1, kWaitMs);
        second(m_view);
        QTRY_COMPARE_WITH_TIMEOUT(m_cloud.heldCount(), 2, kWaitMs);
        m_cloud.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(m_view->calls, QStringList{call}, kWaitMs);
        // The list already matches here. The pause gives the answer to the earlier request time to
        // arrive, and the second comparison would show it as an extra entry.
        QTest::qWait(200);
        QCOMPARE(m_view->calls, QStringList{call});
    }

    void onlyAnHttpsSignInPageIsHandedOn_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("http") << "http://id.example/x";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("script") << "javascript:alert(1)";
        // The scheme is right but the host is missing, so checking the scheme alone would let this
        // row through.
        QTest::newRow("no host") << "https:///x";
        QTest::newRow("empty") << "";
    }
    void onlyAnHttpsSignInPageIsHandedOn()
    {
        QFETCH(QString, url);
        LogCapture log;
        m_cloud.reply("center/user/apple/jump/login",
                      CloudReply::envelope(kOk, {{"url", url}, {"apple_login_key", "k"}}));
        emit m_view->getAppIdLoginUrl();
        // The view hears nothing in these rows, so the log line is the sign that the reply was
        // handled. Checking the empty list without it would pass before any answer came.
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("sign-in page not opened")); }, kWaitMs));
        QVERIFY(m_view->calls.isEmpty());
    }

    void aSignInIsStoredOnlyOnSuccess_data()
    {
        QTest::addColumn<bool>("forgotten");
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("userId");
        for (const bool forgotten : {false, true}) {
            const QString kind = forgotten ? QStringLiteral(" (forgotten password)") : QString();
            QTest::newRow(qPrintable("success" + kind)) << forgotten << CloudReply::envelope(kOk, session("u9"), "hi")
                                                        << "login 1 hi" << "u9";
            // The refusal carries a complete session, so the result code has to decide; a
            // presenter that only looked for a user id would store u9.
            QTest::newRow(qPrintable("refused" + kind))
                << forgotten << CloudReply::envelope("010203", session("u9"), "wrong") << "login 0 wrong" << "before";
            QTest::newRow(qPrintable("no JSON" + kind)) << forgotten << CloudReply::json(QByteArray("<html>"))
                                                        << "login 0 \u89e3\u6790\u9519\u8bef" << "before";
        }
    }
    void aSignInIsStoredOnlyOnSuccess()
    {
        QFETCH(bool, forgotten);
        QFETCH(CloudReply, reply);
        QFETCH(QString, call);
        QFETCH(QString, userId);
        LogCapture log;
        m_cloud.reply(forgotten ? "center/user/forget/password" : "center/user/login", reply);
        if (forgotten)
            emit m_view->forgetLogin(kSignInBody);
        else
            emit m_view->login(kSignInBody);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->calls, QStringList{call}, kWaitMs);
        QCOMPARE(UserManager::instance()->userId(), userId);
        // Neither the password sent nor the tokens received may be logged, whether the sign-in
        // succeeds or not.
        for (const QString &secret : {QStringLiteral("5f933566e6a228758725650790720349"), QStringLiteral("tok-u9"),
                                      QStringLiteral("ref-u9")})
            QVERIFY2(!log.contains(secret), qPrintable(secret));
    }

    void thePollSignsInOnlyWithAFinishedSignIn_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("finished") << CloudReply::envelope(kOk, session("u7"), "ok") << true;
        // A success code alone does not finish the poll: without a session in the result the view
        // is not called and the stored id stays.
        QTest::newRow("empty result") << CloudReply::envelope(kOk, {}, "wait") << false;
        QTest::newRow("refused with a result") << CloudReply::envelope("100001", session("u7"), "no") << false;
        QTest::newRow("no JSON") << CloudReply::json(QByteArray("busy")) << false;
    }
    void thePollSignsInOnlyWithAFinishedSignIn()
    {
        QFETCH(CloudReply, reply);
        QFETCH(bool, signsIn);
        LogCapture log;
        m_cloud.reply("center/user/apple/login/info", reply);
        emit m_view->getAppIdLoginCode(QStringLiteral("key-secret-1"));
        // Logged for finished and unfinished polls alike, so it serves all four rows as the point
        // to wait for. The short pause after it leaves room for a view call that follows.
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("appid succ=")); }, kWaitMs));
        QTest::qWait(20);
        QCOMPARE(m_view->calls, signsIn ? QStringList{QStringLiteral("login 1 ok")} : QStringList());
        QCOMPARE(UserManager::instance()->userId(), signsIn ? QStringLiteral("u7") : QStringLiteral("before"));
        QVERIFY(!log.contains(QStringLiteral("key-secret-1")));
        QVERIFY(!log.contains(QStringLiteral("tok-u7")));
    }

    // A sign-in that ends in transport tells the view it is over, with no text of its own
    // (the route error shows the toast), and stores nothing.
    void aTransportFailureEndsTheSignIn_data()
    {
        QTest::addColumn<bool>("forgotten");
        QTest::newRow("sign-in") << false;
        QTest::newRow("forgotten password") << true;
    }
    void aTransportFailureEndsTheSignIn()
    {
        QFETCH(bool, forgotten);
        m_cloud.reply(forgotten ? "center/user/forget/password" : "center/user/login",
                      CloudReply::cutOff(QByteArray(100, 'x'), 5));
        LogCapture log;
        if (forgotten)
            emit m_view->forgetLogin(kSignInBody);
        else
            emit m_view->login(kSignInBody);
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("http route err")); }, kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->calls, QStringList{QStringLiteral("login 0 ")}, kWaitMs);
        // Leaves time for a second report of the same failure; the sign-in must end for the view
        // exactly once.
        QTest::qWait(20);
        QCOMPARE(m_view->calls.size(), 1);
        QCOMPARE(UserManager::instance()->userId(), QStringLiteral("before"));
    }
};

// The .moc include below is needed because the Q_OBJECT classes are declared in this source file;
// without it their signal bodies and meta-objects would be missing at link time.
NERBO_TEST_MAIN(TestLoginPresenter)
#include "tst_loginpresenter.moc"
