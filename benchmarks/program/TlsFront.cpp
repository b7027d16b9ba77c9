#include "TlsFront.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// One connection: its TLS ended here, then the client's bytes passed on to the service once
// it took the connection (kept until then), and the service's back to the client.
void relay(QSslSocket *client, quint16 servicePort)
{
    auto *service = new QTcpSocket(client);
    auto *held = new QByteArray;
    QObject::connect(client, &QObject::destroyed, [held] { delete held; });
    QObject::connect(client, &QSslSocket::encrypted, service,
                     [service, servicePort] { service->connectToHost(QHostAddress::LocalHost, servicePort); });
    QObject::connect(client, &QSslSocket::readyRead, client, [client, service, held] {
        if (service->state() == QAbstractSocket::ConnectedState)
            service->write(client->readAll());
        else
            held->append(client->readAll());
    });
    QObject::connect(service, &QTcpSocket::connected, client, [client, service, held] {
        held->append(client->readAll());
        service->write(*held);
        held->clear();
    });
    QObject::connect(service, &QTcpSocket::readyRead, client, [client, service] { client->write(service->readAll()); });
    // Either side gone: the other is closed once it has sent what it has.
    QObject::connect(service, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    QObject::connect(service, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
    QObject::connect(client, &QSslSocket::disconnected, client, [client, service] {
        service->disconnectFromHost();
        client->deleteLater();
    });
    // A handshake that fails (a client that does not trust the identity) ends the connection.
    QObject::connect(client, &QSslSocket::errorOccurred, client, [client] {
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
