/*
 * Drives the shared UserManager against a TestCloud and checks the stored session, the requests
 * sent and the log. Sessions are put into the settings either by saving a parsed sign-in reply or
 * by signIn, and checkToken then decides whether the session still holds and whether a renewal
 * request goes out. The renewal reply arrives later through the event loop, so those tests wait
 * for it before reading the settings. Because the manager, the settings and the config outlive a
 * single test, init resets them before each row.
 */
#include "AccountFixture.h"

#include "account/UserAccount.h"
#include "cloud/entity/account/LoginBean.h"
#include "core/session/UserManager.h"
#include "config/ConfigModel.h"
#include "core/session/LoginEvent.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

using namespace AccountFixture;

namespace {

// Used both to register the canned reply and to check the path of the request that arrives.
const QString kRenewal = QStringLiteral("clientbizservice/user/login/renewal");

UserManager *user()
{
    return UserManager::instance();
}

// A signed-in session with the given seconds left.
void signIn(qint64 secondsLeft)
{
    // The old values differ from those in the replies, for example 1000 against 7200 for the
    // lifetime, so a test can tell whether a renewal replaced them.
    setLogin(SettingKeys::UserUserId, QStringLiteral("u1"));
    user()->setToken(QStringLiteral("tok-old-5e1"));
    user()->setRefreshToken(QStringLiteral("ref-old-9a2"));
    setLogin(SettingKeys::TokenExpire, QStringLiteral("1000"));
    // The deadline is stored as an absolute time in seconds since the epoch, in text form; a
    // negative argument would give a session that has already ended.
    setLogin(SettingKeys::LocalTokenValidTime, QString::number(QDateTime::currentSecsSinceEpoch() + secondsLeft));
}

} // namespace

// Qt Test runs initTestCase once, and init and cleanup around each data row, so no row may rely on
// what an earlier one stored.
class TestUserSession : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY(m_cloud.startAsBuiltIn());
        UserAccount::install();
    }
    void init()
    {
        m_cloud.reset();
        user()->loginOut();
        // The config holds its own copy of the refresh token. Without this line the "ref-new-32"
        // of the "full reply" row would still be there when later renewalReply rows expect an
        // empty value.
        ConfigModel::instance()->appConfig().refreshToken.clear();
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }

    void saveStoresTheSignInReply()
    {
        LoginBean bean;
        // The two lifetimes are JSON numbers here but are read back from the settings as text,
        // such as "86400".
        bean.parse(QJsonObject{{QStringLiteral("logintype"), QStringLiteral("2")},
                               {QStringLiteral("refreshtoken"), QStringLiteral("ref-new-77")},
                               {QStringLiteral("refreshtoken_expire"), 2592000},
                               {QStringLiteral("token"), QStringLiteral("tok-new-88")},
                               {QStringLiteral("token_expire"), 86400},
                               {QStringLiteral("userid"), QStringLiteral("u42")},
                               {QStringLiteral("ws_domain"), QStringLiteral("wss://w.example/ws")},
                               {QStringLiteral("domain"), QStringLiteral("d")},
                               {QStringLiteral("userinfo"),
                                QJsonObject{{QStringLiteral("caller"), QStringLiteral("12345678901")},
                                            {QStringLiteral("name"), QStringLiteral("Ann")},
                                            {QStringLiteral("tag"), QStringLiteral("t1")},
                                            {QStringLiteral("area_code"), QStringLiteral("+49")}}}});
        LogCapture log;
        // save works out the deadline from the clock, so the readings before and after it bracket
        // the value: the deadline must lie between before + 86400 and after + 86400, even if the
        // second turns in between.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        user()->save(bean);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(login(SettingKeys::LoginType), QStringLiteral("2"));
        QCOMPARE(user()->refreshToken(), QStringLiteral("ref-new-77"));
        QCOMPARE(login(SettingKeys::RefreshTokenExpire), QStringLiteral("2592000"));
        QCOMPARE(user()->token(), QStringLiteral("tok-new-88"));
        QCOMPARE(login(SettingKeys::TokenExpire), QStringLiteral("86400"));
        QCOMPARE(user()->userId(), QStringLiteral("u42"));
        QCOMPARE(user()->userCaller(), QStringLiteral("12345678901"));
        QCOMPARE(user()->userName(), QStringLiteral("Ann"));
        QCOMPARE(login(SettingKeys::UserWsDomain), QStringLiteral("wss://w.example/ws"));
        // The reply's "d" comes back with a slash at the end.
        QCOMPARE(user()->userDomain(), QStringLiteral("d/"));
        QCOMPARE(user()->userTag(), QStringLiteral("t1"));
        const qint64 deadline = login(SettingKeys::LocalTokenValidTime).toLongLong();
        QVERIFY(deadline >= before + 86400 && deadline <= after + 86400);
        // Shows that the capture did receive the output of save; otherwise the two checks for
        // absent tokens below would pass on an empty log.
        QVERIFY(log.contains(QStringLiteral("save")));
        QVERIFY(!log.messages().join(QLatin1Char('\n')).contains(QStringLiteral("tok-new-88")));
        QVERIFY(!log.messages().join(QLatin1Char('\n')).contains(QStringLiteral("ref-new-77")));
    }

    // The renewal limit is 604800 seconds, that is 7 * 24 * 3600 or seven days. With 604799 left
    // the token is valid and a renewal is sent; with exactly 604800 it is valid and none is sent.
    // Zero seconds left already counts as expired.
    void checkTokenBoundaries_data()
    {
        QTest::addColumn<QString>("deadline"); // "none", or seconds from now
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("renewal");
        QTest::newRow("no stored deadline") << "none" << false << false;
        QTest::newRow("no number") << "soon" << false << false;
        QTest::newRow("deadline now") << "0" << false << false;
        QTest::newRow("past") << "-5" << false << false;
        QTest::newRow("604799 s left") << "604799" << true << true;
        QTest::newRow("604800 s left") << "604800" << true << false;
        QTest::newRow("a month left") << "2592000" << true << false;
    }
    void checkTokenBoundaries()
    {
        QFETCH(QString, deadline);
        QFETCH(bool, valid);
        QFETCH(bool, renewal);
        bool result = false;
        // The second may turn between storing the deadline and the check; then check again.
        // Each attempt has its own refresh token: a renewal an earlier attempt sent may still
        // be on its way, and only the last attempt's requests count.
        QString refreshToken;
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_cloud.reset();
            // This code is not the "000000" that the successful rows of renewalReply use, and the
            // reply carries no new token.
            m_cloud.reply(kRenewal, CloudReply::envelope(QStringLiteral("123456")));
            // signIn also writes a deadline and a refresh token, so it has to run before both are
            // replaced below.
            signIn(0);
            refreshToken = attempt == 0 ? QStringLiteral("ref-old-9a2") : QStringLiteral("ref-retry-%1").arg(attempt);
            user()->setRefreshToken(refreshToken);
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            bool number = false;
            // For "none" and "soon" the conversion fails and number stays false. "none" is then
            // stored as an empty string and "soon" as it stands, while "-5" becomes now - 5.
            const qint64 left = deadline.toLongLong(&number);
            setLogin(SettingKeys::LocalTokenValidTime,
                     deadline == QLatin1String("none") ? QString() : number ? QString::number(now + left) : deadline);
            result = user()->checkToken();
            // An unchanged second means the check saw exactly the intended time left. Had it
            // turned, the 604800 row would have been checked with 604799 left and would have sent
            // a renewal.
            if (QDateTime::currentSecsSinceEpoch() == now)
                break;
        }
        QCOMPARE(result, valid);
        // A failed check also ends the session: the user id is empty afterwards and the stored
        // deadline reads "0".
        QCOMPARE(user()->userId(), valid ? QStringLiteral("u1") : QString());
        if (!valid)
            QCOMPARE(login(SettingKeys::LocalTokenValidTime), QStringLiteral("0"));
        const QJsonObject renewalParam{{QStringLiteral("refreshtoken"), refreshToken}};
        // Reads the cloud's request list anew on every call, so it can be polled while requests
        // are still coming in.
        const auto lastAttemptsRequests = [&] {
            QList<CloudRequest> mine;
            for (const CloudRequest &request : m_cloud.requests())
                if (request.param().value(QLatin1String("refreshtoken")) == refreshToken)
                    mine << request;
            return mine;
        };
        if (renewal) {
            // The request is sent asynchronously, so the event loop has to run before it can be
            // seen; the wait ends as soon as one arrives.
            QVERIFY(QTest::qWaitFor([&] { return !lastAttemptsRequests().isEmpty(); }, 5000));
            const CloudRequest request = lastAttemptsRequests().first();
            QCOMPARE(request.path, kRenewal);
            QCOMPARE(request.param(), renewalParam);
        } else {
            // Nothing signals that a request was not sent, so the loop runs for a fixed 200 ms
            // before counting.
            QTest::qWait(200);
            QCOMPARE(lastAttemptsRequests().size(), 0);
        }
    }

    // Each row changes one thing about the full reply. A missing refresh token still renews and
    // keeps the old one, while a zero lifetime, an empty token or another error code leaves the
    // whole session as it was.
    void renewalReply_data()
    {
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<bool>("renewed");
        QTest::addColumn<QString>("refreshToken"); // stored afterwards
        const QString ok = QStringLiteral("000000");
        const QJsonObject full{{QStringLiteral("token"), QStringLiteral("tok-new-31")},
                               {QStringLiteral("expiresin"), 7200},
                               {QStringLiteral("refreshtoken"), QStringLiteral("ref-new-32")}};
        QJsonObject noRefresh = full;
        noRefresh.remove(QStringLiteral("refreshtoken"));
        QJsonObject noLifetime = full;
        noLifetime.insert(QStringLiteral("expiresin"), 0);
        QJsonObject noToken = full;
        noToken.insert(QStringLiteral("token"), QString());
        QTest::newRow("full reply") << ok << full << true << "ref-new-32";
        QTest::newRow("without a refresh token") << ok << noRefresh << true << "ref-old-9a2";
        QTest::newRow("expiresin 0") << ok << noLifetime << false << "ref-old-9a2";
        QTest::newRow("empty token") << ok << noToken << false << "ref-old-9a2";
        QTest::newRow("refused") << "100001" << full << false << "ref-old-9a2";
    }
    void renewalReply()
    {
        QFETCH(QString, errorCode);
        QFETCH(QJsonObject, result);
        QFETCH(bool, renewed);
        QFETCH(QString, refreshToken);
        // The text "renewal-answer" is the marker that replyHandled looks for below to know that
        // this reply has been dealt with.
        m_cloud.reply(kRenewal, CloudReply::envelope(errorCode, result, QStringLiteral("renewal-answer")));
        // 3600 seconds is above zero and below the 604800 limit, so checkToken accepts the session
        // and also starts a renewal.
        signIn(3600);
        const QString oldDeadline = login(SettingKeys::LocalTokenValidTime);
        // The capture must exist before checkToken runs, since both the wait and the search for
        // tokens depend on what it collects.
        LogCapture log;
        // True is expected in every row, the refused one included: the answer rests on the old
        // deadline, not on how the renewal turns out.
        QVERIFY(user()->checkToken());
        QVERIFY(replyHandled(log, QStringLiteral("renewal-answer")));

        QCOMPARE(user()->token(), renewed ? QStringLiteral("tok-new-31") : QStringLiteral("tok-old-5e1"));
        QCOMPARE(login(SettingKeys::TokenExpire), renewed ? QStringLiteral("7200") : QStringLiteral("1000"));
        const qint64 deadline = login(SettingKeys::LocalTokenValidTime).toLongLong();
        // The new deadline counts from when the reply was handled and the clock is read again
        // here, so up to two seconds of difference are allowed. Without a renewal the text must be
        // unchanged.
        if (renewed)
            QVERIFY(qAbs(deadline - (QDateTime::currentSecsSinceEpoch() + 7200)) <= 2);
        else
            QCOMPARE(login(SettingKeys::LocalTokenValidTime), oldDeadline);
        QCOMPARE(user()->refreshToken(), refreshToken);
        // The config copy is filled only when an accepted reply brings a new refresh token. In the
        // row without one the session is renewed, yet the copy stays empty as init left it.
        QCOMPARE(ConfigModel::instance()->appConfig().refreshToken,
                 refreshToken == QLatin1String("ref-new-32") ? refreshToken : QString());
        const QString all = log.messages().join(QLatin1Char('\n'));
        // Old and new tokens are both looked for, whatever the outcome of the row.
        for (const char *secret : {"tok-old-5e1", "ref-old-9a2", "tok-new-31", "ref-new-32"})
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
    }

    // The name wins over the phone number. An 11-digit number keeps its first three and last four
    // digits, so 12345678901 becomes "123 **** 8901:", while a 10-digit one is shown in full.
    void speakerLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("label");
        QTest::newRow("name") << "Ann" << "12345678901" << "Ann:";
        QTest::newRow("11-digit phone masked") << "" << "12345678901" << "123 **** 8901:";
        QTest::newRow("10-digit phone unmasked") << "" << "1234567890" << "1234567890:";
        QTest::newRow("neither") << "" << "" << "Me :";
    }
    void speakerLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, label);
        setLogin(SettingKeys::UserName, name);
        setLogin(SettingKeys::UserCaller, phone);
        QCOMPARE(user()->selfSpeakerName(), label);
        // The label follows from the number alone: the text passed first does not appear in it,
        // and a negative number is printed as it is.
        QCOMPARE(user()->speakerName(QStringLiteral("any"), 3), QStringLiteral("Speaker3"));
        QCOMPARE(user()->speakerName(QString(), -2), QStringLiteral("Speaker-2"));
    }

    void loginEventAndCloudSpace()
    {
        LoginEvent event;
        // The number lies just above QEvent::User, which is 1000, and so in the range Qt leaves to
        // applications.
        QCOMPARE(int(event.type()), 1001);
        // init has signed the user out before this, so the result does not depend on a session.
        QVERIFY(user()->isCloudSpaceEnabled());
    }
};

NERBO_TEST_MAIN(TestUserSession)
#include "tst_usersession.moc"
