/*
 * Runs LivingEngine against a local TLS websocket server living in the same process, and checks
 * connecting, receiving, sending, logging and closing. Each networked test makes a server with a
 * chosen certificate identity, attaches signal spies, passes the server's url to the engine, then
 * compares the spies, the captured log and what the server stored. The server works on the test
 * thread's event loop, so it accepts and reads only while a test waits in a QTRY macro or qWait.
 * Spies and log capture must exist before the action they observe.
 */
#include "recording/engine/LivingEngine.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/tls/TestCertificates.h"

#include <QSignalSpy>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace {

// A secure websocket server on 127.0.0.1 presenting one of the test identities; it
// keeps every accepted socket and what arrived on it.
class SecureServer : public QObject
{
public:
    explicit SecureServer(const TestCertificates::Identity &identity)
        : m_server(QStringLiteral("test"), QWebSocketServer::SecureMode)
    {
        m_server.setSslConfiguration(TestCertificates::serverConfiguration(identity));
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            // One signal may stand for several queued connections, so the loop drains the queue
            // until it returns null.
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                // Moves ownership from the websocket server to this object, which deletes the
                // sockets when it is destroyed.
                socket->setParent(this);
                m_sockets << socket;
                connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { texts << text; });
                connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) { binaries << data; });
            }
        });
        // Port 0 lets the system pick a free port; url() reads the chosen one back.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    }
    QString url() const { return QStringLiteral("wss://127.0.0.1:%1/ws").arg(m_server.serverPort()); }
    int connections() const { return m_sockets.size(); }
    QWebSocket *last() const { return m_sockets.isEmpty() ? nullptr : m_sockets.last(); }

    QStringList texts;
    QList<QByteArray> binaries;

private:
    QWebSocketServer m_server;
    QList<QWebSocket *> m_sockets;
};

} // namespace

class TestLivingEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TestCertificates::trustInThisProcess(); }

    void castsToTheEngineInterface()
    {
        LivingEngine engine;
        QObject *object = &engine;
        // The qobject_cast goes through the meta-object and gives null if the engine does not make
        // the interface known there.
        QCOMPARE(qobject_cast<IBaseEngine *>(object), static_cast<IBaseEngine *>(&engine));
        QVERIFY(engine.isUnconnected());
        QVERIFY(!engine.isConnected());
    }

    void twoOpeningsGiveOneMessagePerServerMessage()
    {
        SecureServer server(TestCertificates::instance().trustedServer);
        LivingEngine engine;
        QSignalSpy opened(&engine, &LivingEngine::sg_connectSuccessful);
        QSignalSpy received(&engine, &LivingEngine::recvMsg);

        engine.connectUrl(server.url());
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
        engine.connectUrl(server.url());
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, 10000);
        QVERIFY(engine.isConnected());
        // The engine may report its opening before the server has taken the socket. Without this
        // wait, last() could still be the first connection.
        QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 2, 10000);

        server.last()->sendTextMessage(QStringLiteral("{\"logic_id\":\"2\",\"code\":200}"));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
        // The wait above ends at the first message, so this pause gives a duplicate from the older
        // connection time to show up.
        QTest::qWait(200);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("{\"logic_id\":\"2\",\"code\":200}"));
    }

    void neverConnectsToAnUntrustedServer()
    {
        SecureServer server(TestCertificates::instance().untrustedServer);
        LogCapture log;
        LivingEngine engine;
        QSignalSpy opened(&engine, &LivingEngine::sg_connectSuccessful);
        QSignalSpy disconnected(&engine, &LivingEngine::engineDisconnect);

        engine.connectUrl(server.url());
        // Waiting for the logged error number proves the handshake was tried and refused, so the
        // zero openings below mean something.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("%1 ").arg(int(QAbstractSocket::SslHandshakeFailedError))), 10000);
        QTest::qWait(300);
        QCOMPARE(opened.count(), 0);
        QVERIFY(!engine.isConnected());
    }

    void textIsDroppedUntilConnectedAndTheTokenNeverLogged()
    {
        SecureServer server(TestCertificates::instance().trustedServer);
        LogCapture log;
        LivingEngine engine;
        QSignalSpy opened(&engine, &LivingEngine::sg_connectSuccessful);
        const QString auth = QStringLiteral("{\"logic_id\":\"2\",\"token\":\"secret-session-token-77\",\"cver\":\"0\"}");

        engine.sendTextMsg(auth);
        QVERIFY(log.contains(QStringLiteral("failed, no connect")));

        engine.connectUrl(server.url());
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
        engine.sendTextMsg(auth);
        // Comparing the whole list shows that the text sent before connecting was dropped, not
        // queued for later.
        QTRY_COMPARE_WITH_TIMEOUT(server.texts, QStringList{auth}, 10000);
        QVERIFY(!log.contains(QStringLiteral("secret-session-token-77")));
        // Another key of the same message is in the log, so the token is missing because it was
        // left out, not because nothing was logged.
        QVERIFY(log.contains(QStringLiteral("cver")));
    }

    void binarySendsLogTheirSizeEvery500thCallAndStopAfterClose()
    {
        SecureServer server(TestCertificates::instance().trustedServer);
        LogCapture log;
        LivingEngine engine;
        QSignalSpy opened(&engine, &LivingEngine::sg_connectSuccessful);
        // Unconnected calls count too: calls 1 to 999 hold one multiple of 500, hence one log
        // line. The send after connecting is call 1000 and logs again.
        for (int i = 0; i < 999; ++i)
            engine.sendBinaryMsg(QByteArray(7, 'x'));
        QCOMPARE(log.messages().filter(QStringLiteral("binary size=7")).size(), 1);

        engine.connectUrl(server.url());
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
        engine.sendBinaryMsg(QByteArray(9, 'y'));
        QCOMPARE(log.messages().filter(QStringLiteral("binary size=9")).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(server.binaries.size(), 1, 10000);

        engine.close();
        // No event loop runs between close() and this send, so the engine must refuse data as soon
        // as close() returns.
        engine.sendBinaryMsg(QByteArray(9, 'z'));
        QVERIFY(log.contains(QStringLiteral("failed, closing")));
        QTest::qWait(200);
        // Still one after the pause: neither the 999 early sends nor the one after closing reached
        // the server.
        QCOMPARE(server.binaries.size(), 1);
    }
};

NERBO_TEST_MAIN(TestLivingEngine)
#include "tst_livingengine.moc"
