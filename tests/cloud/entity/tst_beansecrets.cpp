/*
 * Parses replies containing made-up credentials and checks that these appear neither in the bean's
 * text form, where the test has one, nor in the captured log. A table of readers hides the
 * different bean types behind one signature and returns both the credentials as stored and the
 * text. The stored values are compared first, because a credential that was never parsed would be
 * absent from the output for the wrong reason.
 */
#include "BeanFixture.h"

#include "cloud/entity/account/AppleIdLoginUrlEntity.h"
#include "cloud/entity/account/LoginBean.h"
#include "cloud/entity/account/TokenRenewalBean.h"
#include "cloud/entity/account/UserCheckCodeEntity.h"
#include "cloud/entity/engine/TransferConfigEngine.h"
#include "cloud/entity/sync/OSSPermissionApplyBean.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <functional>

// No credential a reply carries reaches a bean's text form or a log line.
class TestBeanSecrets : public QObject
{
    Q_OBJECT

private slots:
    void credentialsStayOut_data();
    void credentialsStayOut();
};

namespace {

struct Exposure
{
    QStringList held; // the credentials as the bean holds them after parsing
    QString textForm; // empty for a bean without one
};

using Reader = std::function<Exposure(const QByteArray &reply)>;

// Maps a bean's name to a function that parses it. The order of the values in held matters: it
// must equal the order of the secrets column, since the two lists are compared element by element.
const QHash<QString, Reader> &readers()
{
    static const QHash<QString, Reader> all{
        {"LoginBean",
         [](const QByteArray &reply) {
             const LoginBean bean = BeanFixture::parsed<LoginBean>(reply);
             // The empty text makes the later search in textForm pass trivially, so for this bean
             // only the log check can find a leak.
             return Exposure{{bean.token, bean.refreshtoken}, QString()};
         }},
        {"TokenRenewalBean",
         [](const QByteArray &reply) {
             const TokenRenewalBean bean = BeanFixture::parsed<TokenRenewalBean>(reply);
             return Exposure{{bean.token, bean.refreshtoken}, bean.toString()};
         }},
        {"UserCheckCodeEntity",
         [](const QByteArray &reply) {
             const UserCheckCodeEntity bean = BeanFixture::parsed<UserCheckCodeEntity>(reply);
             return Exposure{{bean.certificate}, QString()};
         }},
        {"AppleIdLoginUrlEntity",
         [](const QByteArray &reply) {
             const AppleIdLoginUrlEntity bean = BeanFixture::parsed<AppleIdLoginUrlEntity>(reply);
             return Exposure{{bean.apple_login_key}, QString()};
         }},
        {"OSSPermissionApplyBean",
         [](const QByteArray &reply) {
             const OSSPermissionApplyBean bean = BeanFixture::parsed<OSSPermissionApplyBean>(reply);
             return Exposure{{bean.access_key_id, bean.access_key_secret, bean.security_token}, QString()};
         }},
        {"TransferConfigEngine",
         [](const QByteArray &reply) {
             // Goes through assignment and a further method call, not just parsing, so that
             // anything these steps log also falls within the capture and is searched.
             TransferConfigEngine engine;
             engine = BeanFixture::parsed<TransferConfigEngine>(reply);
             engine.isTransferTimeUsedUp();
             return Exposure{{engine.key, engine.secret}, engine.toString()};
         }},
    };
    return all;
}

} // namespace

void TestBeanSecrets::credentialsStayOut_data()
{
    QTest::addColumn<QString>("bean");
    QTest::addColumn<QByteArray>("reply");
    // Lists only the values that must stay out; other fields in a reply, such as userid or url,
    // may appear in text or logs without failing the test.
    QTest::addColumn<QStringList>("secrets");

    QTest::newRow("sign-in") << QStringLiteral("LoginBean")
                             << QByteArray(R"({"token":"tk-Q7f3a9","refreshtoken":"rt-Z81c4e","token_expire":7200,
                                               "userid":"u1","userinfo":{"caller":"138"}})")
                             << QStringList{"tk-Q7f3a9", "rt-Z81c4e"};
    QTest::newRow("token renewal") << QStringLiteral("TokenRenewalBean")
                                   << QByteArray(R"({"token":"tk-B52d1f","expiresin":7200,"refreshtoken":"rt-M3k9p2"})")
                                   << QStringList{"tk-B52d1f", "rt-M3k9p2"};
    QTest::newRow("verification certificate") << QStringLiteral("UserCheckCodeEntity")
                                              << QByteArray(R"({"certificate":"cert-W4x8n6"})")
                                              << QStringList{"cert-W4x8n6"};
    QTest::newRow("apple sign-in key") << QStringLiteral("AppleIdLoginUrlEntity")
                                       << QByteArray(R"({"url":"https://appleid.invalid/auth","apple_login_key":"ak-H6v2r8"})")
                                       << QStringList{"ak-H6v2r8"};
    QTest::newRow("storage credential")
        << QStringLiteral("OSSPermissionApplyBean")
        << QByteArray(R"({"access_key_id":"STS.K9d7s5","access_key_secret":"sk-P1q5t3","security_token":"st-C8j2w7",
                          "expiration":1700000000,"oss_bucket":"b","oss_endpoint":"https://oss.invalid"})")
        << QStringList{"STS.K9d7s5", "sk-P1q5t3", "st-C8j2w7"};
    // Here the key and secret sit two levels down, under transfer_engine and config, so the
    // comparison of held values also shows that they were taken from there.
    QTest::newRow("engine key and secret")
        << QStringLiteral("TransferConfigEngine")
        << QByteArray(R"({"record_time":3600,"transfer_time":0,
                          "transfer_engine":{"config":{"app_id":"app1","key":"ek-R5n1b9","url":"wss://e.invalid","secret":"es-T2y6m4"}},
                          "language_mapping":{"cn":"zh-CN"},"target_languages":["zh-CN"]})")
        << QStringList{"ek-R5n1b9", "es-T2y6m4"};
}

void TestBeanSecrets::credentialsStayOut()
{
    QFETCH(QString, bean);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, secrets);

    // An unknown bean name yields an empty function, which is caught below before it is called.
    const Reader read = readers().value(bean);
    QVERIFY2(read, qPrintable(bean));
    // Has to exist before read() runs, because parsing, assignment and toString() happen inside
    // that call and their messages are the ones to be searched.
    LogCapture log;
    const Exposure exposure = read(reply);

    // The fixture really reached the credential fields.
    QCOMPARE(exposure.held, secrets);
    // Searches for each secret separately, so a leak of just one is enough to fail. The match is
    // on the literal text: a shortened or encoded form of a secret would not be found.
    for (const QString &secret : qAsConst(secrets)) {
        QVERIFY2(!exposure.textForm.contains(secret), qPrintable(exposure.textForm));
        QVERIFY2(!log.contains(secret), qPrintable(log.messages().join(QLatin1Char('\n'))));
    }
}

NERBO_TEST_MAIN(TestBeanSecrets)
#include "tst_beansecrets.moc"
