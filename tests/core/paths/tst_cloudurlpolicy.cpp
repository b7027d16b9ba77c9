/*
 * Checks which addresses CloudUrlPolicy accepts as an API base and as a websocket URL. The allowed
 * hosts are process-wide state, so tests start from one known host suffix and the built-in rules
 * are restored at the end. Tables cover the ordinary cases, and one test changes the loopback
 * setting itself.
 */
#include "core/paths/CloudUrlPolicy.h"
#include "support/TestMain.h"

class TestCloudUrlPolicy : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before each data row too, so no row sees settings left by an earlier
    // one.
    void init() { CloudUrlPolicy::setAllowedForTesting({QStringLiteral("cloud.example")}, false); }
    void cleanupTestCase() { CloudUrlPolicy::resetForTesting(); }

    // A suffix has to match at a dot: api.cloud.example passes for cloud.example,
    // evilcloud.example does not. An API base also needs https and a final slash, and must carry
    // no user information, query or fragment.
    void apiBase_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("sub-domain") << "https://api.cloud.example/" << true;
        QTest::newRow("the domain itself") << "https://cloud.example/" << true;
        QTest::newRow("with a path") << "https://eu.api.cloud.example/v2/" << true;
        QTest::newRow("with a port") << "https://api.cloud.example:8443/" << true;
        QTest::newRow("upper case host") << "https://API.Cloud.Example/" << true;
        QTest::newRow("no trailing slash") << "https://api.cloud.example" << false;
        QTest::newRow("plain http") << "http://api.cloud.example/" << false;
        QTest::newRow("suffix without a dot") << "https://evilcloud.example/" << false;
        QTest::newRow("allowed name inside another host") << "https://cloud.example.attacker.net/" << false;
        QTest::newRow("user information") << "https://me:pw@api.cloud.example/" << false;
        QTest::newRow("query") << "https://api.cloud.example/?next=/" << false;
        QTest::newRow("fragment") << "https://api.cloud.example/#/" << false;
        QTest::newRow("no scheme") << "api.cloud.example/" << false;
        QTest::newRow("loopback http not allowed here") << "http://127.0.0.1:8080/" << false;
        QTest::newRow("empty") << "" << false;
    }
    void apiBase()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(CloudUrlPolicy::isAcceptedApiBase(url), accepted);
    }

    // Unlike an API base, a websocket URL may end without a slash.
    void webSocket_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("wss") << "wss://live.cloud.example/ws" << true;
        QTest::newRow("plain ws") << "ws://live.cloud.example/ws" << false;
        QTest::newRow("https is no websocket") << "https://live.cloud.example/ws" << false;
        QTest::newRow("other host") << "wss://live.other.example/ws" << false;
    }
    void webSocket()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(CloudUrlPolicy::isAcceptedWebSocketUrl(url), accepted);
    }

    void loopbackForTestsOnlyWhenAsked()
    {
        CloudUrlPolicy::setAllowedForTesting({}, true);
        QVERIFY(CloudUrlPolicy::isAcceptedApiBase(QStringLiteral("http://127.0.0.1:8080/biz/")));
        QVERIFY(CloudUrlPolicy::isAcceptedWebSocketUrl(QStringLiteral("ws://127.0.0.1:8080/ws")));
        // The name merely begins with localhost; the host as a whole is not loopback.
        QVERIFY(!CloudUrlPolicy::isAcceptedApiBase(QStringLiteral("http://localhost.attacker.net/")));
        CloudUrlPolicy::resetForTesting();
        // The reset turns loopback off again and replaces the empty host list set above with a
        // non-empty one.
        QVERIFY(!CloudUrlPolicy::isAcceptedApiBase(QStringLiteral("http://127.0.0.1:8080/biz/")));
        QVERIFY(!CloudUrlPolicy::allowedHostSuffixes().isEmpty());
    }
};

NERBO_TEST_MAIN(TestCloudUrlPolicy)
#include "tst_cloudurlpolicy.moc"
