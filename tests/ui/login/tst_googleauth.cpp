/*
 * Runs the Google sign-in against a local scripted server in place of the provider. script()
 * decides how the authorisation endpoint answers and answerToken() what the token endpoint
 * returns; a round then goes from loadUrl() over the redirect and the token request to
 * sg_accessToken, and from there to the login page's sg_loging. The pop-ups share one web view
 * that outlives them, so its existence carries over from test to test and the order of the tests
 * matters. The log is captured throughout, and cleanupTestCase() searches it for codes, tokens and
 * other secret values.
 */
#include "core/paths/GoogleAuthConfig.h"
#include "core/paths/SystemConfig.h"
#include "support/LogCapture.h"
#include "support/cloud/TestCloud.h"
#include "support/ui/UiTestMain.h"
#include "support/ui/WidgetGrab.h"
#include "support/ui/WindowClose.h"
#include "ui/ClickLabel.h"
#include "ui/Toast.h"
#include "ui/ToastDlg.h"
#include "ui/login/GoogleAuth.h"
#include "ui/login/GoogleAuthWebEngineView.h"
#include "ui/login/Stack0Login.h"

#include <QNetworkCookie>
#include <QPointer>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <memory>

namespace {

// An upper limit for steps that go through the web engine. The waits end as soon as their
// condition holds, so the full time is spent only on a failure.
constexpr int kAuthWaitMs = 30000;
// The slash here, the space in the client id and the plus sign in the secret all change under
// percent-encoding, so a value sent raw shows up in the comparisons.
const char kAuthCode[] = "4/0AbC-d_e";
const char kAuthClientId[] = "1234-desk top.apps.example";
const char kAuthSecret[] = "GOCSPX-Secret+0123456789abcdef_xyz";
const char kAuthToken[] = "eyJhbGciOi.id-token-body.signature";
const char kAuthNoToast[] = "(no toast)";
// Both paths are relative to the server's root URL and therefore start without a slash.
const char kAuthPath[] = "o/oauth2/auth";
const char kTokenPath[] = "o/oauth2/token";

// What the provider's authorisation endpoint does with a request.
struct ProviderScript
{
    QString redirectPath = QStringLiteral("cloud/login"); // where it sends the browser back
    // Null and empty differ here: script() tests isNull(), so an empty but non-null string would
    // be sent back as an empty state.
    QString state;        // null: the state it was given
    bool showPage = false; // serve a sign-in page instead of redirecting
};

// A small page of a background colour: the provider's sign-in page is blue, the redirect
// URI's page green.
CloudReply authHtml(const QByteArray &colour, const QByteArray &body)
{
    // json() serves only to fill the body; the content type is then replaced, so that the browser
    // renders the page instead of treating it as data.
    CloudReply reply = CloudReply::json("<!DOCTYPE html><html><body style=\"margin:0;background:" + colour + "\">"
                                        + body + "</body></html>");
    reply.contentType = "text/html";
    return reply;
}

// The host window of the pop-up.
class AuthHost : public QWidget
{
public:
    AuthHost()
    {
        auto *layout = new QVBoxLayout(this);
        page = new Stack0Login(this);
        layout->addWidget(page);
        // Leaves room for the pop-up's panel, which is 600 by 664.
        resize(720, 760);
    }
    Stack0Login *page = nullptr;
};

// Builds the form body a correct token request should have, in the order of the list, so a
// comparison with the real body also checks the order. Names are written as they are and values
// are percent-encoded: 4/0AbC-d_e becomes 4%2F0AbC-d_e.
QString authForm(const QList<QPair<QString, QString>> &items)
{
    QStringList parts;
    for (const auto &item : items)
        parts << item.first + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    return parts.join(QLatin1Char('&'));
}

// A list and not a map, so the order and repeated names survive and the tests can count the
// fields. fromPercentEncoding() leaves a plus sign alone, so a space sent as a plus would not come
// back as a space.
QList<QPair<QString, QString>> authFormItems(const QByteArray &body)
{
    QList<QPair<QString, QString>> items;
    for (const QByteArray &part : body.split('&')) {
        const int equals = part.indexOf('=');
        items << qMakePair(QString::fromLatin1(part.left(equals)),
                           QUrl::fromPercentEncoding(part.mid(equals + 1)));
    }
    return items;
}

} // namespace

// Lets a whole reply be a column of a data-driven test, as tokenEndpointAnswers_data() uses it.
// The macro has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(CloudReply)

class TestGoogleAuth : public QObject
{
    Q_OBJECT

private:
    TestCloud m_cloud;
    // Everything the process logs from the first test on, checked for secrets at the end;
    // made once the test library has installed its own message handler.
    std::unique_ptr<LogCapture> m_logCapture;

    // The messages logged since a mark taken with logMark().
    int logMark() const { return m_logCapture->messages().size(); }
    QStringList logSince(int mark) const { return m_logCapture->messages().mid(mark); }
    // Matches the text anywhere inside a single message, so callers can look for a fixed part of a
    // line that also holds changing details.
    bool loggedSince(int mark, const QString &text) const
    {
        return !logSince(mark).filter(text).isEmpty();
    }
    std::unique_ptr<AuthHost> m_host;

    // Sets the authorisation endpoint and the two pages a redirect can land on. Calling it again
    // during a test changes the provider for the next round, which
    // cookiesGoAfterSignInAndRelease() does without clearing the requests recorded so far.
    void script(const ProviderScript &provider)
    {
        const QString root = m_cloud.rootUrl();
        // The handler runs later, when the browser asks, so it captures the root and the script by
        // value.
        m_cloud.on(QString::fromLatin1(kAuthPath),
                   [root, provider](const CloudRequest &request) {
                       if (provider.showPage)
                           return authHtml("#3B5BDB", "<h1>Sign in</h1>");
                       // Echoing the received state is what makes a redirect genuine; a state set
                       // in the script takes its place and has to be refused by the pop-up.
                       const QString state = provider.state.isNull() ? request.queryValue(QStringLiteral("state"))
                                                                     : provider.state;
                       // The code and the state travel among further items, so the pop-up has to
                       // pick them out by name. Both are encoded, as the code contains a slash.
                       const QByteArray location = (root + provider.redirectPath).toUtf8() + "?state="
                                                   + QUrl::toPercentEncoding(state) + "&code="
                                                   + QUrl::toPercentEncoding(QString::fromLatin1(kAuthCode))
                                                   + "&scope=email&authuser=0&prompt=consent";
                       // The cookie gives the later tests something to find, or to miss, in the
                       // next request of the same view.
                       return CloudReply::redirect(location).withHeader("Set-Cookie",
                                                                        "sid=provider-session; Path=/");
                   },
                   TestCloud::Route::Raw);
        // Both targets get a real page. The load then succeeds even for the redirect that must be
        // ignored, which waitForPage() needs to notice it.
        for (const QString &path : {QStringLiteral("cloud/login"), QStringLiteral("elsewhere/login")})
            m_cloud.reply(path, authHtml("#2E9E5B", "<p>Signing in...</p>"), TestCloud::Route::Raw);
    }

    void answerToken(const CloudReply &reply) { m_cloud.reply(QString::fromLatin1(kTokenPath), reply, TestCloud::Route::Raw); }

    // Holds two different tokens, so a check for kAuthToken shows that the value was taken from
    // id_token and not from access_token.
    static CloudReply tokenReply()
    {
        return CloudReply::json(QJsonObject{{QStringLiteral("access_token"), QStringLiteral("ya29.access")},
                                            {QStringLiteral("id_token"), QString::fromLatin1(kAuthToken)},
                                            {QStringLiteral("expires_in"), 3599}});
    }

    GoogleAuth *popup() const { return m_host->page->googleAuth(); }

    // Waits until the shared view finished loading a page whose path ends in pathEnd; call it
    // right after the load started.
    static bool waitForPage(const QString &pathEnd)
    {
        // Null until a pop-up has loaded something, and again after release().
        GoogleAuthWebEngineView *view = GoogleAuth::sharedView();
        if (!view)
            return false;
        // The spy only sees loads that finish after this point; a page that had finished earlier
        // would never be noticed.
        QSignalSpy loads(view, &QWebEngineView::loadFinished);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kAuthWaitMs) {
            for (const QVariantList &load : qAsConst(loads)) {
                // A failed load doesn't count. The path leaves out the query, so a redirect to
                // cloud/login?state=...&code=... still ends in cloud/login.
                if (load.at(0).toBool() && view->url().path().endsWith(pathEnd))
                    return true;
            }
            // Returns at the next finished load or after 100 ms, whichever comes first, so the
            // time limit is checked even when nothing loads. The spy keeps its entries, and the
            // loop looks through them again each time.
            loads.wait(100);
        }
        return false;
    }

    QList<CloudRequest> authRequests() const { return m_cloud.requests(QString::fromLatin1(kAuthPath)); }
    QList<CloudRequest> tokenRequests() const { return m_cloud.requests(QString::fromLatin1(kTokenPath)); }

private slots:
    void initTestCase()
    {
        m_logCapture = std::make_unique<LogCapture>();
        // The server has to be running before its root URL goes into the configuration below.
        QVERIFY(m_cloud.startAsBuiltIn());
        // The order is client id, client secret, authorisation endpoint, token endpoint. From here
        // on the pop-ups ask the local server.
        GoogleAuthConfig::setForTests({QString::fromLatin1(kAuthClientId), QString::fromLatin1(kAuthSecret),
                                       m_cloud.rootUrl() + QString::fromLatin1(kAuthPath),
                                       m_cloud.rootUrl() + QString::fromLatin1(kTokenPath)});
        // Ends the IP location request of the pages at once.
        m_cloud.reply(QStringLiteral("clientbizservice/user/other/ipLocation"), CloudReply::httpStatus(500),
                      TestCloud::Route::Raw);
    }

    void init()
    {
        m_host = std::make_unique<AuthHost>();
        m_host->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // The page and its pop-up go with the host, but the shared view stays for the next test. One
    // test has already reset the host itself; resetting the empty pointer again does nothing.
    void cleanup()
    {
        m_host.reset();
        QVERIFY(m_cloud.settle());
    }

    // S256 hashes the verifier with SHA-256 and writes the 32 bytes as base64url without padding,
    // which gives 43 characters. A fixed pair of values catches mistakes that comparing the
    // function with itself would hide.
    void pkceChallengeIsS256()
    {
        // RFC 7636, Appendix B.
        QCOMPARE(GoogleAuth::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
                 QByteArray("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    void noClientIdLoadsNothing()
    {
        const GoogleAuthConfig configured = GoogleAuthConfig::current();
        GoogleAuthConfig empty = configured;
        empty.clientId.clear();
        GoogleAuthConfig::setForTests(empty);
        m_cloud.reset();
        const int mark = logMark();
        // The configuration is put back right after this call and before the checks, because a
        // failing check leaves the function and would pass the empty client id on to the later
        // tests.
        popup()->loadUrl();
        GoogleAuthConfig::setForTests(configured);
        // Holds only while no earlier test has loaded a page, so this test must stay ahead of
        // those that do.
        QVERIFY(!GoogleAuth::sharedView());
        QCOMPARE(logSince(mark).size(), 1);
        // Gives a request sent by mistake time to reach the server before the count is read.
        QTest::qWait(100);
        QCOMPARE(m_cloud.requestCount(), 0);
    }

    // Runs first of the web tests: the view appears only with the first sign-in.
    void googleIconSignsIn()
    {
        m_cloud.reset();
        script(ProviderScript{});
        answerToken(tokenReply());
        QVERIFY(!GoogleAuth::sharedView());
        QSignalSpy signIns(m_host->page, &Stack0Login::sg_loging);
        QTest::mouseClick(m_host->page->findChild<ClickLabel *>(QStringLiteral("googleMethod")), Qt::LeftButton);
        // Showing the pop-up and creating the view both happen within the click, so these checks
        // need no waiting.
        QVERIFY(popup()->isVisible());
        QVERIFY(GoogleAuth::sharedView());
        QCOMPARE(GoogleAuth::sharedView()->size(), QSize(600, 600));
        // Covers the whole round: the authorisation request, the redirect, the token request and
        // the hand-over to the page.
        QVERIFY(signIns.wait(kAuthWaitMs));
        QCOMPARE(signIns.at(0), (QVariantList{QString::fromLatin1(kAuthToken), QStringLiteral("7")}));
        // The pop-up may hide only after the signal has been delivered, hence the retry.
        QTRY_VERIFY(!popup()->isVisible());

        // The authorisation URL: every item encoded, in order, with a fresh state and the challenge.
        QCOMPARE(authRequests().size(), 1);
        const CloudRequest auth = authRequests().at(0);
        // Compares the names as a list, so a missing, repeated or reordered item fails.
        QCOMPARE(auth.queryNames(), (QStringList{QStringLiteral("client_id"), QStringLiteral("redirect_uri"),
                                                 QStringLiteral("response_type"), QStringLiteral("scope"),
                                                 QStringLiteral("state"), QStringLiteral("access_type"),
                                                 QStringLiteral("prompt"), QStringLiteral("code_challenge"),
                                                 QStringLiteral("code_challenge_method")}));
        const QString redirect = SystemConfig::webBaseUrl() + QStringLiteral("cloud/login");
        QCOMPARE(auth.queryValue(QStringLiteral("client_id")), QString::fromLatin1(kAuthClientId));
        QCOMPARE(auth.queryValue(QStringLiteral("redirect_uri")), redirect);
        QCOMPARE(auth.queryValue(QStringLiteral("response_type")), QStringLiteral("code"));
        QCOMPARE(auth.queryValue(QStringLiteral("scope")), QStringLiteral("email"));
        QCOMPARE(auth.queryValue(QStringLiteral("access_type")), QStringLiteral("offline"));
        QCOMPARE(auth.queryValue(QStringLiteral("prompt")), QStringLiteral("login"));
        QCOMPARE(auth.queryValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        // queryValue() returns decoded text, so the comparisons above can't tell whether the
        // encoding was right. This and the next check read the raw target, where a space has to be
        // %20.
        QVERIFY(auth.target.contains(QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A")));
        QVERIFY(auth.target.contains(QStringLiteral("client_id=1234-desk%20top.apps.example")));
        QVERIFY(auth.queryValue(QStringLiteral("state")).size() >= 32);

        // The token request: the exact encoded form, one code field and a verifier for the challenge.
        QCOMPARE(tokenRequests().size(), 1);
        const CloudRequest token = tokenRequests().at(0);
        QCOMPARE(token.method, QStringLiteral("POST"));
        QCOMPARE(token.headers.value(QStringLiteral("content-type")), QStringLiteral("application/x-www-form-urlencoded"));
        const QList<QPair<QString, QString>> form = authFormItems(token.body);
        QCOMPARE(form.size(), 6);
        // The verifier is the sixth field. value() gives an empty pair if it is missing, so the
        // test fails at the next comparison instead of asserting.
        const QString verifier = form.value(5).second;
        // Ties the two requests together: hashing the verifier sent now must give the challenge
        // sent with the authorisation request.
        QCOMPARE(GoogleAuth::codeChallenge(verifier.toLatin1()),
                 auth.queryValue(QStringLiteral("code_challenge")).toLatin1());
        // The length RFC 7636 allows for a verifier.
        QVERIFY(verifier.size() >= 43 && verifier.size() <= 128);
        // The verifier is random, so the expected body is rebuilt with the one received;
        // everything else in it is fixed, down to the order of the fields.
        QCOMPARE(QString::fromLatin1(token.body),
                 authForm({{QStringLiteral("code"), QString::fromLatin1(kAuthCode)},
                           {QStringLiteral("client_id"), QString::fromLatin1(kAuthClientId)},
                           {QStringLiteral("client_secret"), QString::fromLatin1(kAuthSecret)},
                           {QStringLiteral("redirect_uri"), redirect},
                           {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                           {QStringLiteral("code_verifier"), verifier}}));
        // Written out by hand so that it doesn't depend on authForm(). The plus sign in the secret
        // must become %2B, because a form decoder reads a bare plus as a space.
        QVERIFY(token.body.startsWith("code=4%2F0AbC-d_e&client_id="));
        QVERIFY(token.body.contains("client_secret=GOCSPX-Secret%2B0123456789abcdef_xyz&"));
    }

    void popupShowsTheProviderPage()
    {
        m_cloud.reset();
        ProviderScript provider;
        // Without a redirect the round stops at the provider's page, which keeps it on screen to
        // be looked at and must not cause a token request.
        provider.showPage = true;
        script(provider);
        popup()->showPop();
        popup()->loadUrl();
        QVERIFY(QTest::qWaitForWindowExposed(popup()));
        QVERIFY(waitForPage(QString::fromLatin1(kAuthPath)));
        QWidget *panel = popup()->findChild<QWidget *>(QStringLiteral("root"));
        // The panel is as wide as the 600 by 600 view and 64 pixels taller.
        QCOMPARE(panel->size(), QSize(600, 664));
        QCOMPARE(GoogleAuth::sharedView()->parentWidget(), panel);
        // The provider's blue shows once the engine has painted.
        const QPoint inView = GoogleAuth::sharedView()->mapTo(popup(), QPoint(300, 500));
        QTRY_VERIFY_WITH_TIMEOUT(WidgetGrab::near(WidgetGrab::grab(popup()), inView, QColor(0x3B, 0x5B, 0xDB)), kAuthWaitMs);
        WidgetGrab::grab(popup(), QStringLiteral("provider-page"));
        QVERIFY(tokenRequests().isEmpty());
    }

    void foreignRedirectsExchangeNothing_data()
    {
        QTest::addColumn<QString>("redirectPath");
        QTest::addColumn<QString>("state");
        // Each row breaks one thing. The first has the right path with a state that wasn't issued;
        // the second leaves the state null, so the right one is echoed, but lands on a path that
        // isn't the redirect URI.
        QTest::newRow("another state") << QStringLiteral("cloud/login") << QStringLiteral("forged-state");
        QTest::newRow("another path") << QStringLiteral("elsewhere/login") << QString();
    }

    void foreignRedirectsExchangeNothing()
    {
        QFETCH(QString, redirectPath);
        QFETCH(QString, state);
        m_cloud.reset();
        ProviderScript provider;
        provider.redirectPath = redirectPath;
        provider.state = state;
        script(provider);
        // The token endpoint is ready to answer, so a code accepted by mistake would lead all the
        // way to a token and be seen.
        answerToken(tokenReply());
        QSignalSpy tokens(popup(), &GoogleAuth::sg_accessToken);
        popup()->showPop();
        popup()->loadUrl();
        QVERIFY(waitForPage(redirectPath));
        // The landing page has loaded by now; the pause leaves time for a token request that
        // should not come.
        QTest::qWait(200);
        QVERIFY(tokenRequests().isEmpty());
        QCOMPARE(tokens.count(), 0);
        QVERIFY(popup()->isVisible());
    }

    void tokenEndpointAnswers_data()
    {
        QTest::addColumn<CloudReply>("reply");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QString>("token");
        // An HTTP error emits nothing. The other two replies succeed but contain no id_token, and
        // for them the signal still comes, with an empty token.
        QTest::newRow("400") << CloudReply::httpStatus(400, "{\"error\":\"invalid_grant\"}") << false << QString();
        QTest::newRow("no id_token") << CloudReply::json(QJsonObject{{QStringLiteral("access_token"), QStringLiteral("ya29.x")}})
                                     << true << QString();
        QTest::newRow("not json") << CloudReply::json("<html>") << true << QString();
    }

    void tokenEndpointAnswers()
    {
        QFETCH(CloudReply, reply);
        QFETCH(bool, emitted);
        QFETCH(QString, token);
        m_cloud.reset();
        script(ProviderScript{});
        answerToken(reply);
        QSignalSpy tokens(popup(), &GoogleAuth::sg_accessToken);
        // Limits the log check below to this round, as the capture holds the messages of the
        // earlier tests too.
        const int mark = logMark();
        // If this text is still in the toast at the end, the failed exchange showed no toast of
        // its own.
        Toast::instance()->show(0, QString::fromLatin1(kAuthNoToast));
        popup()->showPop();
        popup()->loadUrl();
        QTRY_VERIFY_WITH_TIMEOUT(!tokenRequests().isEmpty(), kAuthWaitMs);
        if (emitted) {
            QTRY_COMPARE_WITH_TIMEOUT(tokens.count(), 1, kAuthWaitMs);
            QCOMPARE(tokens.at(0).at(0).toString(), token);
            QTRY_VERIFY(!popup()->isVisible());
        } else {
            // A signal that must not come can't be waited for. The logged error shows that the
            // reply has been handled, and only then does a count of zero mean something.
            QTRY_VERIFY_WITH_TIMEOUT(loggedSince(mark, QStringLiteral("onTokenReceived Error=")), kAuthWaitMs);
            QCOMPARE(tokens.count(), 0);
            QVERIFY(popup()->isVisible());
            QCOMPARE(Toast::instance()->dialog()->text(), QString::fromLatin1(kAuthNoToast));
        }
    }

    void lateTokenAfterClosingStillArrives_data()
    {
        QTest::addColumn<bool>("byTheWindowSystem");
        QTest::newRow("close icon") << false;
        QTest::newRow("window system") << true;
    }
    void lateTokenAfterClosingStillArrives()
    {
        QFETCH(bool, byTheWindowSystem);
        m_cloud.reset();
        script(ProviderScript{});
        // The answer stays on the server until releaseHeld(), which puts the closing of the pop-up
        // exactly between the token request and its reply.
        answerToken(CloudReply::heldBackUntilReleased(tokenReply()));
        QSignalSpy signIns(m_host->page, &Stack0Login::sg_loging);
        const QPointer<GoogleAuth> shown = popup();
        shown->showPop();
        shown->loadUrl();
        // One held reply means that the token request has arrived. Closing earlier would test an
        // unfinished page load instead.
        QTRY_VERIFY_WITH_TIMEOUT(m_cloud.heldCount() == 1, kAuthWaitMs);
        if (byTheWindowSystem)
            closeAsTheWindowSystem(shown);
        else
            shown->closePop();
        // Had closing scheduled a deletion, it would run here and turn the guarded pointer null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing only hid it: the same pop-up, alive, waits for the token.
        QVERIFY(shown);
        QVERIFY(!shown->isVisible());
        QCOMPARE(popup(), shown.data());
        m_cloud.releaseHeld();
        // The spy sits on the login page, so this shows that the token gets all the way there from
        // a hidden pop-up.
        QVERIFY(signIns.wait(kAuthWaitMs));
        QCOMPARE(signIns.at(0).at(0).toString(), QString::fromLatin1(kAuthToken));
    }

    void viewPassesFromPopupToPopup()
    {
        m_cloud.reset();
        script(ProviderScript{});
        answerToken(tokenReply());
        // A guarded pointer, so that a view deleted together with the first pop-up would show as
        // null.
        QPointer<GoogleAuthWebEngineView> view;
        {
            // Destroyed at the end of the inner block, after its page has loaded. The view was a
            // child of its panel and has to be detached, or it would be deleted along with it.
            GoogleAuth first(m_host.get());
            first.showPop();
            first.loadUrl();
            view = GoogleAuth::sharedView();
            QVERIFY(view);
            QVERIFY(waitForPage(QStringLiteral("cloud/login")));
        }
        QVERIFY(view);
        QVERIFY(!view->parent());

        // The next pop-up takes the same view, in its own panel, and signs in through it.
        GoogleAuth second(m_host.get());
        QSignalSpy secondTokens(&second, &GoogleAuth::sg_accessToken);
        second.showPop();
        second.loadUrl();
        QCOMPARE(GoogleAuth::sharedView(), view.data());
        QCOMPARE(view->parentWidget(), second.findChild<QWidget *>(QStringLiteral("root")));
        QVERIFY(secondTokens.wait(kAuthWaitMs));
        QCOMPARE(secondTokens.at(0).at(0).toString(), QString::fromLatin1(kAuthToken));
    }

    void cookiesGoAfterSignInAndRelease()
    {
        m_cloud.reset();
        // A failed round leaves the provider's cookie for the next page of the same sign-in.
        ProviderScript forged;
        // With a wrong state the round ends at the redirect without an exchange, so the clearing
        // that follows a sign-in doesn't happen and the cookie stays.
        forged.state = QStringLiteral("forged-state");
        script(forged);
        popup()->showPop();
        popup()->loadUrl();
        QVERIFY(waitForPage(QStringLiteral("cloud/login")));
        // Only the provider's behaviour changes; the server keeps its list of requests, so index 0
        // is the failed round, 1 the successful one and 2 the one after it.
        script(ProviderScript{});
        answerToken(tokenReply());
        QSignalSpy tokens(popup(), &GoogleAuth::sg_accessToken);
        popup()->loadUrl();
        QVERIFY(tokens.wait(kAuthWaitMs));
        QCOMPARE(authRequests().size(), 2);
        QVERIFY(authRequests().at(1).headers.value(QStringLiteral("cookie")).contains(QStringLiteral("sid=provider-session")));
        // A new state for each load: one seen in an earlier round can't be used again.
        QVERIFY(authRequests().at(0).queryValue(QStringLiteral("state")) != authRequests().at(1).queryValue(QStringLiteral("state")));

        // After a sign-in the next user starts without it.
        popup()->loadUrl();
        QVERIFY(tokens.wait(kAuthWaitMs));
        QCOMPARE(authRequests().size(), 3);
        QVERIFY(!authRequests().at(2).headers.contains(QStringLiteral("cookie")));

        // And after the release, on a new view.
        ProviderScript again = forged;
        // Back to the wrong state, so that no sign-in clears the cookie and its absence at the end
        // is due to release().
        script(again);
        popup()->loadUrl();
        QVERIFY(waitForPage(QStringLiteral("cloud/login")));
        QPointer<GoogleAuthWebEngineView> view = GoogleAuth::sharedView();
        const int mark = logMark();
        GoogleAuth::release();
        QVERIFY(!view); // deleted at once
        QVERIFY(!GoogleAuth::sharedView());
        // A release logs two lines containing that word, whether or not there is a view. The
        // second call below adds exactly these two and no others, as there is nothing left to
        // delete.
        QCOMPARE(logSince(mark).filter(QStringLiteral("release")).size(), 2);
        QVERIFY(loggedSince(mark, QStringLiteral("~GoogleAuthWebEngineView")));
        const int second = logMark();
        GoogleAuth::release();
        QCOMPARE(logSince(second).filter(QStringLiteral("release")).size(), 2);
        QCOMPARE(logSince(second).size(), 2);
        popup()->loadUrl();
        QVERIFY(waitForPage(QStringLiteral("cloud/login")));
        QVERIFY(GoogleAuth::sharedView() && GoogleAuth::sharedView() != view.data());
        QVERIFY(!authRequests().last().headers.contains(QStringLiteral("cookie")));
    }

    void destroyedPopupLeavesTheViewWorking()
    {
        const int mark = logMark();
        m_host.reset();
        QVERIFY(loggedSince(mark, QStringLiteral("~GoogleAuth")));
        // Nothing is loaded in this test: the view comes from the one before, so this test has to
        // run after it.
        QVERIFY(GoogleAuth::sharedView());
        QVERIFY(!GoogleAuth::sharedView()->parent());
    }

    void cleanupTestCase()
    {
        GoogleAuth::release();
        QVERIFY(!GoogleAuth::sharedView());
        // Releasing again with no view left must do no harm.
        GoogleAuth::release();
        QVERIFY(!m_logCapture->contains(QStringLiteral("still not deleted")));
        // Nothing secret reached the log.
        QStringList secrets{QString::fromLatin1(kAuthCode), QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kAuthCode))),
                            QString::fromLatin1(kAuthSecret), QString::fromLatin1(kAuthToken)};
        // State, challenge and verifier are made anew for each round, so they are collected from
        // the requests the server recorded.
        for (const CloudRequest &request : m_cloud.requests()) {
            if (request.path == QLatin1String(kAuthPath)) {
                secrets << request.queryValue(QStringLiteral("state")) << request.queryValue(QStringLiteral("code_challenge"));
            } else if (request.path == QLatin1String(kTokenPath)) {
                secrets << authFormItems(request.body).value(5).second;
            }
        }
        // Four values are fixed, and one authorisation request adds two and one token request adds
        // one, which makes seven. Fewer would mean that the search ran without the values of a
        // full round.
        QVERIFY(secrets.size() > 6);
        const QString all = m_logCapture->messages().join(QLatin1Char('\n'));
        // A message known to be logged has to be found; otherwise an empty capture would pass the
        // search below.
        QVERIFY(all.contains(QStringLiteral("getAccessToken")));
        // On a failure the test prints just the first four characters, enough to tell which value
        // it was without writing it out in full.
        for (const QString &secret : qAsConst(secrets))
            QVERIFY2(!all.contains(secret), qPrintable(secret.left(4)));
        m_cloud.stop();
    }
};

NERBO_UI_TEST_MAIN(TestGoogleAuth)
#include "tst_googleauth.moc"
