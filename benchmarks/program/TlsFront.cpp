/*
 * Accepts TLS connections on a thread of its own and hands each to the relay, which opens the
 * plain connection to the service once the handshake is done. start() puts an object on that
 * thread and has the listener built there, so the sockets and their handlers live on the thread
 * that serves them. The destructor ends the thread, and with it the whole tree of objects.
 */
#include "TlsFront.h"

#include "SocketRelay.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// One connection: its TLS ended here, then relayed to the service once the handshake is done.
void relay(QSslSocket *client, quint16 servicePort)
{
    QTcpSocket *service = relayToService(client);
    QObject::connect(client, &QSslSocket::encrypted, service,
                     [service, servicePort] { service->connectToHost(QHostAddress::LocalHost, servicePort); });
    // A handshake that fails (a client that does not trust the identity) ends the connection.
    QObject::connect(client, &QSslSocket::errorOccurred, client, [client] {
        // Errors after the handshake are left to the relay's own disconnect handling.
        if (client->state() != QAbstractSocket::ConnectedState || !client->isEncrypted())
            client->deleteLater();
    });
    client->startServerEncryption();
}

class Server : public QTcpServer
{
public:
    Server(quint16 servicePort, const QSslConfiguration &configuration, QObject *parent)
        : QTcpServer(parent), m_servicePort(servicePort), m_configuration(configuration)
    {
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *client = new QSslSocket(this);
        if (!client->setSocketDescriptor(handle)) {
            delete client;
            return;
        }
        // Before relay(), which starts the handshake with it.
        client->setSslConfiguration(m_configuration);
        relay(client, m_servicePort);
    }

private:
    const quint16 m_servicePort;
    const QSslConfiguration m_configuration;
};

} // namespace

TlsFront::~TlsFront()
{
    m_thread.quit();
    m_thread.wait();
}

bool TlsFront::start(quint16 servicePort, const QSslConfiguration &server)
{
    m_front = new QObject;
    m_front->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_front, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("bench-tls-front"));
    m_thread.start();
    // Blocks until the lambda has run, so m_port is written before it is read below.
    QMetaObject::invokeMethod(
        m_front,
        [this, servicePort, server] {
            auto *listener = new Server(servicePort, server, m_front);
            if (listener->listen(QHostAddress::LocalHost))
                m_port = listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
    return m_port != 0;
}
