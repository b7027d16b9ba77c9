/*
 * Feeds JSON results to the account beans through BeanFixture and checks which fields they take,
 * from which level, and how they treat values of the wrong JSON type. Several cases fill the same
 * bean twice, because a second reply must not leave values of the first behind. The tables also
 * pin that numbers and flags are not converted from text, and that fractions are treated
 * differently from field to field.
 */
#include "BeanFixture.h"

#include "cloud/entity/account/CountryEntity.h"
#include "cloud/entity/account/LoginBean.h"
#include "cloud/entity/account/TokenRenewalBean.h"
#include "cloud/entity/account/UserCheckEntity.h"
#include "cloud/entity/account/UserInfoBean.h"
#include "cloud/entity/account/ipLocationEntity.h"
#include "support/TestMain.h"

#include <QJsonArray>

// Account and sign-in replies.
class TestAccountBeans : public QObject
{
    Q_OBJECT

private slots:
    void login_data();
    void login();
    void loginEmptyResultResetsEverything();
    void tokenRenewalMissingKeyClears();
    void userInfoReadsNestedObject();
    void numberAndFlagKinds_data();
    void numberAndFlagKinds();
    void countryKeepsRawValue();
};

// The columns cover the fields where the place or the type of the value matters: caller and tag
// come from "userinfo", the others from the top level.
void TestAccountBeans::login_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<qint64>("token_expire");
    QTest::addColumn<QString>("userid");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("tag");

    QTest::newRow("empty result") << QByteArray("{}") << true << false << qint64(0) << QString() << QString()
                                  << QString();
    // The fraction of token_expire is cut off, not rounded: 12.9 becomes 12.
    QTest::newRow("full") << QByteArray(R"({"register":true,"token_expire":12.9,"userid":"u1",
                                            "userinfo":{"caller":"138","tag":"vip","area_code":"86"}})")
                          << false << true << qint64(12) << QStringLiteral("u1") << QStringLiteral("138")
                          << QStringLiteral("vip");
    // A caller at the top level does not stand in for the one in "userinfo", so the field stays
    // empty.
    QTest::newRow("without userinfo") << QByteArray(R"({"userid":"u1","caller":"top level is ignored"})") << false
                                      << false << qint64(0) << QStringLiteral("u1") << QString() << QString();
    // A "userinfo" that is text counts as missing; the top-level fields are still read.
    QTest::newRow("userinfo not an object") << QByteArray(R"({"userid":"u1","userinfo":"138"})") << false << false
                                            << qint64(0) << QStringLiteral("u1") << QString() << QString();
    // The flag needs a JSON true, and the number 1 leaves it false. The bean is still not empty,
    // because the result has a key.
    QTest::newRow("register as number 1") << QByteArray(R"({"register":1})") << false << false << qint64(0)
                                          << QString() << QString() << QString();
    // Digits in quotes are not converted, so the expiry stays 0.
    QTest::newRow("expiry as text") << QByteArray(R"({"token_expire":"12"})") << false << false << qint64(0)
                                    << QString() << QString() << QString();
}

void TestAccountBeans::login()
{
    QFETCH(QByteArray, result);
    const LoginBean bean = BeanFixture::parsed<LoginBean>(result);
    QTEST(bean.empty, "empty");
    QTEST(bean.register_, "registered");
    QTEST(bean.token_expire, "token_expire");
    QTEST(bean.userid, "userid");
    QTEST(bean.caller, "caller");
    QTEST(bean.tag, "tag");
}

// Fills every field that is checked below, then parses "{}" into the same bean. A field that the
// parser skips when its key is missing would keep its old value and fail here.
void TestAccountBeans::loginEmptyResultResetsEverything()
{
    LoginBean bean;
    BeanFixture::fill(bean, R"({"logintype":"sms","refreshtoken":"r","refreshtoken_expire":9,"register":true,
                                "token":"t","token_expire":9,"userid":"u","domain":"d","ws_domain":"w",
                                "userinfo":{"caller":"c","area_code":"a","name":"n","tag":"g"}})");
    // Confirms that the first fill took effect; without it the checks after the reset would also
    // pass on a bean that reads nothing.
    QVERIFY(!bean.empty);
    QCOMPARE(bean.domain, QStringLiteral("d"));

    BeanFixture::fill(bean, "{}");
    QVERIFY(bean.empty);
    const QStringList texts{bean.logintype, bean.refreshtoken, bean.token, bean.userid, bean.caller,
                            bean.area_code, bean.name, bean.domain, bean.ws_domain, bean.tag};
    // The message is the text that was left over, which tells which field was not reset, as the
    // fixture gives each a different value.
    for (const QString &text : texts)
        QVERIFY2(text.isEmpty(), qPrintable(text));
    QCOMPARE(bean.refreshtoken_expire, qint64(0));
    QCOMPARE(bean.token_expire, qint64(0));
    QVERIFY(!bean.register_);
}

// The second reply lacks "refreshtoken". The bean has to end up without one and must not keep "r1"
// next to the new token "t2".
void TestAccountBeans::tokenRenewalMissingKeyClears()
{
    TokenRenewalBean bean;
    BeanFixture::fill(bean, R"({"token":"t1","expiresin":7200,"refreshtoken":"r1"})");
    QCOMPARE(bean.refreshtoken, QStringLiteral("r1"));
    BeanFixture::fill(bean, R"({"token":"t2","expiresin":3600})");
    QCOMPARE(bean.token, QStringLiteral("t2"));
    QCOMPARE(bean.expiresin, qint64(3600));
    QVERIFY(bean.refreshtoken.isEmpty());
    QVERIFY(bean.toString().contains(QLatin1String("3600")));
}

// email and name exist at both levels and the nested ones win, while logintype is taken from the
// top level: "email", not "nested".
void TestAccountBeans::userInfoReadsNestedObject()
{
    const UserInfoBean bean = BeanFixture::parsed<UserInfoBean>(
        R"({"logintype":"email","email":"top@level","name":"top",
            "userinfo":{"email":"a@b","area_code":"86","headurl":"https://h/p.png","name":"张三",
                        "nickname":"zs","sex":"1","caller":"138","logintype":"nested"}})");
    QCOMPARE(bean.logintype, QStringLiteral("email"));
    QCOMPARE(bean.email, QStringLiteral("a@b"));
    QCOMPARE(bean.name, QStringLiteral("张三"));
    // The text form has to contain each of these values, so a field dropped from toString() is
    // noticed.
    const QString text = bean.toString();
    for (const QString &value : {bean.email, bean.area_code, bean.headurl, bean.name, bean.nickname, bean.sex,
                                 bean.caller, bean.logintype})
        QVERIFY2(text.contains(value), qPrintable(text));
}

void TestAccountBeans::numberAndFlagKinds_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("exist");

    QTest::newRow("whole code, flag true") << QByteArray(R"({"code":86,"exist":true})") << 86 << true;
    // A fractional code gives 0 and is not cut to 86, unlike token_expire in the login table,
    // where 12.9 gives 12.
    QTest::newRow("fractional code, flag 1") << QByteArray(R"({"code":86.5,"exist":1})") << 0 << false;
    QTest::newRow("text code, text flag") << QByteArray(R"({"code":"86","exist":"true"})") << 0 << false;
}

void TestAccountBeans::numberAndFlagKinds()
{
    QFETCH(QByteArray, result);
    // One result serves two beans: each reads its own key and ignores the other.
    QTEST(BeanFixture::parsed<ipLocationEntity>(result).code, "code");
    QTEST(BeanFixture::parsed<UserCheckEntity>(result).exist, "exist");
}

// The bean keeps "countries" as the JSON value it received. The odd content, a nested null and a
// bare text between objects, shows that nothing is filtered or converted.
void TestAccountBeans::countryKeepsRawValue()
{
    const QByteArray reply = R"({"countries":[{"name":"中国","code":86,"sub":{"a":[1,null]}},"x"]})";
    CountryEntity bean = BeanFixture::parsed<CountryEntity>(reply);
    QVERIFY(bean.countries.isArray());
    QCOMPARE(bean.countries, BeanFixture::object(reply).value(QLatin1String("countries")));

    QVERIFY(CountryEntity().countries.isNull());
    BeanFixture::fill(bean, "{}");
    // A missing key has to give Null, the same as in a fresh bean. QJsonObject::value() returns
    // Undefined for a missing key, and isNull() is false for that.
    QVERIFY(bean.countries.isNull());
}

NERBO_TEST_MAIN(TestAccountBeans)
#include "tst_accountbeans.moc"
