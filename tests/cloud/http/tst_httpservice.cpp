/*
 * Checks how HttpService builds requests: the URL with its common query parameters, the time
 * stamp, and the base object that goes out with a body. Most tests read the URL from a request
 * that is built but not sent, or call baseParam() directly; one sends a request to the local
 * TestCloud and inspects what arrived. The service reads device and language facts through a
 * pointer to the fixture's FakeSource, so a test changes a field there and the next call sees it.
 * Settings, URL policy and source are shared state, and init() puts them back before each test
 * function and data row.
 */
#include "cloud/http/BaseParamSource.h"
#include "core/paths/CloudUrlPolicy.h"
#include "cloud/http/HttpResponse.h"
#include "cloud/http/HttpService.h"
#include "core/session/UserManager.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/cloud/TestCloud.h"

#include <QGuiApplication>
#include <QHostInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>

namespace {

// Device and language facts as the device link and the configuration would give them.
struct FakeSource : BaseParamSource
{
    QJsonObject dongleInfo() const override { return dongle; }
    EarbudIdentity earbuds() const override { return buds; }
    QString interfaceLanguage() const override { return language; }

    QJsonObject dongle;
    EarbudIdentity buds;
    // A fresh FakeSource starts with this language, so init() also undoes a language set by an
    // earlier test.
    QString language = QStringLiteral("EN");
};

// The settings store is shared by all tests here, so a value written by one test is still there in
// the next unless init() or the test itself overwrites it.
VorxSetting *settings()
{
    return VorxSetting::instance();
}

void setLogin(const char *key, const QString &value)
{
    settings()->setValue(QLatin1String(SettingKeys::GroupLogin), QLatin1String(key), value);
}

} // namespace

// The service keeps only a pointer to m_source, which is why the source is a fixture member and
// not a local of one test. It has to outlive every baseParam() call made between initTestCase()
// and cleanupTestCase().
class TestHttpService : public QObject
{
    Q_OBJECT
private:
    TestCloud m_cloud;
    FakeSource m_source;

private slots:
    void initTestCase()
    {
        // The test server takes the place of the built-in hosts, so requests with a relative path
        // resolve to m_cloud.baseUrl() or m_cloud.userBaseUrl().
        QVERIFY(m_cloud.startAsBuiltIn());
        HttpService::setBaseParamSource(&m_source);
    }
    void init()
    {
        m_cloud.reset();
        // Assigning a new value keeps the object at the same address, so the pointer registered in
        // initTestCase() stays valid.
        m_source = FakeSource();
        // An accepted account domain replaces the business base, so one left over from another
        // test would change the expected URLs. Empty means the built-in base is used.
        setLogin(SettingKeys::UserDomain, QString());
        CloudUrlPolicy::resetForTesting();
    }
    void cleanup() { QVERIFY(m_cloud.settle()); }
    // Unregisters the source before the fixture that owns it is destroyed, so that the service is
    // not left with a dangling pointer.
    void cleanupTestCase() { HttpService::setBaseParamSource(nullptr); }

    void postUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("userHost");
        QTest::addColumn<QString>("expectedStart"); // "{biz}" and "{user}" stand for the two bases
        // The parameter v really is expected twice, once on each side of aid. Only the start of
        // the URL is fixed here; the digits after "t=" are checked separately.
        QTest::newRow("business host") << "clientbizservice/user/info" << "" << false
                                       << "{biz}clientbizservice/user/info?v=1.0&aid=nerbovorx&v=1.0&t=";
        QTest::newRow("user host") << "clientbizservice/user/login" << "" << true
                                   << "{user}clientbizservice/user/login?v=1.0&aid=nerbovorx&v=1.0&t=";
        // The query argument brings its own question mark, and the common parameters are then
        // joined with "&". Without a query they begin with "?" as in the rows above.
        QTest::newRow("with a query") << "a/b" << "?x=1" << false << "{biz}a/b?x=1&v=1.0&aid=nerbovorx&v=1.0&t=";
        // Recognising a full URL is case-sensitive: "Http/x" is appended to the base like any
        // other path.
        QTest::newRow("upper-case H is a path") << "Http/x" << "" << false << "{biz}Http/x?v=1.0&aid=nerbovorx&v=1.0&t=";
    }
    void postUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(bool, userHost);
        QFETCH(QString, expectedStart);
        // Base and path are joined with nothing in between, so the slash has to come from the
        // base. The placeholders are needed because the server's addresses are known only at run
        // time.
        expectedStart.replace(QLatin1String("{biz}"), m_cloud.baseUrl()).replace(QLatin1String("{user}"), m_cloud.userBaseUrl());
        // Taking the time before and after the call brackets the stamp in the URL, so the test
        // holds even when a second passes in between.
        const QString before = HttpService::timeStamp();
        const QString url = HttpService::instance()->post(path, query, userHost).networkRequest().url().toString();
        const QString after = HttpService::timeStamp();
        QVERIFY2(url.startsWith(expectedStart), qPrintable(url));
        const QString t = url.mid(expectedStart.size());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{14}$")).match(t).hasMatch());
        // Plain string comparison gives the order in time because each stamp has 14 digits,
        // running from the year down to the second: "20260201090503" sorts before
        // "20261231235959".
        QVERIFY(before <= t && t <= after);
    }

    // A full URL is used exactly as given, with neither a base nor the common parameters added. A
    // GET on a relative path gets the business base but, unlike a POST, no v, aid or t.
    void fullUrlsAndGet()
    {
        const QString full = QStringLiteral("https://elsewhere.example/x?y=1");
        QCOMPARE(HttpService::instance()->post(full, QString(), false).networkRequest().url().toString(), full);
        QCOMPARE(HttpService::instance()->post(full, QString(), true).operation(), int(QNetworkAccessManager::PostOperation));
        const HttpRequest get = HttpService::instance()->get(QStringLiteral("ip/location"));
        QCOMPARE(get.operation(), int(QNetworkAccessManager::GetOperation));
        QCOMPARE(get.networkRequest().url().toString(), m_cloud.baseUrl() + QStringLiteral("ip/location"));
        QCOMPARE(HttpService::instance()->get(full).networkRequest().url().toString(), full);
    }

    void timeStampDigits_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        // Each part is padded to its fixed width: 1 February 2026, 9:05:03 becomes 2026 02 01 09
        // 05 03. Without the padding the stamps would differ in length and no longer sort by time.
        QTest::newRow("leading zeros") << QDateTime(QDate(2026, 2, 1), QTime(9, 5, 3)) << "20260201090503";
        QTest::newRow("end of year") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << "20261231235959";
        QTest::newRow("midnight") << QDateTime(QDate(2030, 1, 9), QTime(0, 0, 0)) << "20300109000000";
    }
    void timeStampDigits()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(HttpService::timeStamp(time), expected);
    }

    // Follows one POST over the wire. The caller's body arrives as param, and the service puts its
    // own base object beside it.
    void requestAsTheCloudSeesIt()
    {
        // The answer has to be in place before exec() sends the request.
        m_cloud.reply(QStringLiteral("clientbizservice/user/info"), CloudReply::envelope(QStringLiteral("000000")));
        // Given in upper case on purpose: the base object must carry it as "cn".
        m_source.language = QStringLiteral("CN");
        HttpService::instance()
            ->post(QStringLiteral("clientbizservice/user/info"), QString(), false)
            .body(QJsonObject{{QStringLiteral("k"), QStringLiteral("v")}})
            .header(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"))
            .exec();
        QVERIFY(m_cloud.waitForRequests(1));
        const CloudRequest seen = m_cloud.requests().first();
        QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join(QLatin1Char('\n'))));
        QCOMPARE(seen.api, CloudRequest::Api::Business);
        // Names are compared as a list, so both the order and the repeated v count.
        QCOMPARE(seen.queryNames(), (QStringList{"v", "aid", "v", "t"}));
        QCOMPARE(seen.param(), (QJsonObject{{QStringLiteral("k"), QStringLiteral("v")}}));

        const QJsonObject base = seen.base();
        const QStringList keys = base.keys();
        // Compared as sets, so key order does not matter, but a missing or an additional key
        // fails.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()),
                 (QSet<QString>{"uuid", "appid", "df", "uid", "clientip", "token", "osid", "client_name", "mode", "ua",
                                "fver", "cver", "headset_info", "lang"}));
        QCOMPARE(base.value("appid").toString(), QStringLiteral("nerbovorx"));
        QCOMPARE(base.value("df").toString(), QStringLiteral("1000100"));
        // With nobody signed in, uid is present but empty. The same holds for clientip.
        QCOMPARE(base.value("uid").toString(), QString());
        QCOMPARE(base.value("clientip").toString(), QString());
        QCOMPARE(base.value("osid").toString(), QStringLiteral("windows"));
        QCOMPARE(base.value("mode").toString(), QStringLiteral("0"));
        QCOMPARE(base.value("client_name").toString(), QHostInfo::localHostName());
        QCOMPARE(base.value("fver").toString(), SystemConfig::appVersion());
        QCOMPARE(base.value("cver").toString(), base.value("fver").toString());
        QCOMPARE(base.value("lang").toString(), QStringLiteral("cn"));
        // toString() also returns an empty string for a number or null, so the comparisons above
        // cannot tell an empty string from a wrong type. This loop does. The key headset_info is
        // left out because it is an array, checked below.
        for (const char *key : {"uuid", "appid", "df", "uid", "clientip", "token", "osid", "client_name", "mode", "ua",
                                "fver", "cver", "lang"})
            QVERIFY2(base.value(QLatin1String(key)).isString(), key);
        QVERIFY(base.value("headset_info").isArray());
    }

    // The ua value is five fields joined by "|". The two middle fields are only checked for their
    // limit of 50 characters.
    void uaLayout()
    {
        const QStringList parts = HttpService::baseParam().value("ua").toString().split(QLatin1Char('|'));
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts.at(0), QSysInfo::prettyProductName());
        QCOMPARE(parts.at(3), QSysInfo::buildAbi());
        const QRect screen = QGuiApplication::screens().first()->geometry();
        // Height comes before width: a first screen 1920 wide and 1080 high gives "1080*1920".
        QCOMPARE(parts.at(4), QStringLiteral("%1*%2").arg(screen.height()).arg(screen.width()));
        QVERIFY(parts.at(1).size() <= 50 && parts.at(2).size() <= 50);
    }

    void installationIdCreatedOnce()
    {
        // An empty stored id makes the next baseParam() call create one and save it.
        settings()->setCommonValue(QLatin1String(SettingKeys::Uuid), QString());
        const QString first = HttpService::baseParam().value("uuid").toString();
        // The id is a UUID in lower-case hex without the braces that QUuid::toString() adds by
        // default.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(first)
                    .hasMatch());
        QCOMPARE(settings()->getCommonValue(QLatin1String(SettingKeys::Uuid)), first);
        QCOMPARE(HttpService::baseParam().value("uuid").toString(), first);
        // A stored value that is not empty is sent as it stands. Its form is not checked, and it
        // is not replaced by a new id.
        settings()->setCommonValue(QLatin1String(SettingKeys::Uuid), QStringLiteral("{edited by hand}"));
        QCOMPARE(HttpService::baseParam().value("uuid").toString(), QStringLiteral("{edited by hand}"));
    }

    // The token is looked up on each baseParam() call, so a new token and a sign-out both show at
    // once. After loginOut() it is an empty string.
    void tokenOfTheSession()
    {
        UserManager::instance()->setToken(QStringLiteral("session-token-1"));
        QCOMPARE(HttpService::baseParam().value("token").toString(), QStringLiteral("session-token-1"));
        UserManager::instance()->loginOut();
        QCOMPARE(HttpService::baseParam().value("token").toString(), QString());
    }

    // The dongle object comes first in the array, even when it is empty, followed by left earbud,
    // right earbud and box. An earbud is listed only when both its serial number and its mac are
    // known; the box needs just a serial number. QJsonObject keeps its keys sorted, so the compact
    // text can be compared byte for byte.
    void headsetInfo_data()
    {
        QTest::addColumn<QJsonObject>("dongle");
        QTest::addColumn<QStringList>("buds"); // left sn, left mac, right sn, right mac, box sn
        QTest::addColumn<QByteArray>("expected");
        const QJsonObject dongle{{"sn", "D1"}, {"mac", "M1"}, {"type", "vorx"}, {"firmware_ver", "1.2"}};
        QTest::newRow("nothing known") << QJsonObject() << QStringList{"", "", "", "", ""} << QByteArray("[{}]");
        QTest::newRow("everything")
            << dongle << QStringList{"L", "LM", "R", "RM", "B"}
            << QByteArray(R"([{"firmware_ver":"1.2","mac":"M1","sn":"D1","type":"vorx"},)"
                          R"({"mac":"LM","sn":"L","type":"ear_left"},{"mac":"RM","sn":"R","type":"ear_right"},)"
                          R"({"sn":"B","type":"box"}])");
        // The left earbud has serial "L" but no mac, so it is dropped whole. The empty dongle
        // object still holds the first place.
        QTest::newRow("left without mac") << QJsonObject() << QStringList{"L", "", "R", "RM", ""}
                                          << QByteArray(R"([{},{"mac":"RM","sn":"R","type":"ear_right"}])");
        QTest::newRow("right mac only") << dongle << QStringList{"", "", "", "RM", ""}
                                        << QByteArray(R"([{"firmware_ver":"1.2","mac":"M1","sn":"D1","type":"vorx"}])");
        QTest::newRow("case alone") << QJsonObject() << QStringList{"", "", "", "", "B"}
                                    << QByteArray(R"([{},{"sn":"B","type":"box"}])");
    }
    void headsetInfo()
    {
        QFETCH(QJsonObject, dongle);
        QFETCH(QStringList, buds);
        QFETCH(QByteArray, expected);
        m_source.dongle = dongle;
        // The five strings are assigned by position, so the order in the buds column must match
        // the field order of EarbudIdentity.
        m_source.buds = {buds[0], buds[1], buds[2], buds[3], buds[4]};
        QCOMPARE(QJsonDocument(HttpService::baseParam().value("headset_info").toArray()).toJson(QJsonDocument::Compact),
                 expected);
    }

    // An account domain from the settings is used only if CloudUrlPolicy accepts it. Otherwise
    // POST and GET both fall back to the built-in base, and the log names the refused domain.
    void accountDomainOnlyWhenAccepted()
    {
        // Has to exist before the first request, since the refusal is logged while the URL is
        // being built.
        LogCapture log;
        const QString refused = QStringLiteral("http://attacker.example/");
        setLogin(SettingKeys::UserDomain, refused);
        QVERIFY(HttpService::instance()->post(QStringLiteral("p"), QString(), false).networkRequest().url().toString().startsWith(
            m_cloud.baseUrl()));
        QVERIFY(HttpService::instance()->get(QStringLiteral("p")).networkRequest().url().toString().startsWith(m_cloud.baseUrl()));
        QVERIFY(log.contains(QStringLiteral("account API domain refused, built-in base used: ") + refused));

        // Allowing "cloud.example" also covers its subdomain "eu.cloud.example", which is stored
        // on the next line. The list stays in force until init() resets the policy.
        CloudUrlPolicy::setAllowedForTesting({QStringLiteral("cloud.example")}, false);
        setLogin(SettingKeys::UserDomain, QStringLiteral("https://eu.cloud.example/"));
        QVERIFY(HttpService::instance()->post(QStringLiteral("p"), QString(), false).networkRequest().url().toString().startsWith(
            QStringLiteral("https://eu.cloud.example/p?v=1.0")));
        // The user-account host is never replaced.
        QVERIFY(HttpService::instance()->post(QStringLiteral("p"), QString(), true).networkRequest().url().toString().startsWith(
            m_cloud.userBaseUrl()));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a .cpp file. Without
// it the meta-object code would be missing at link time.
NERBO_TEST_MAIN(TestHttpService)
#include "tst_httpservice.moc"
