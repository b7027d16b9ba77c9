#include "HandshakeDelay.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// One connection: the client's bytes kept until the delay passed and the service took the
// connection, then passed on as they come, and the service's back to the client.
void relay(QTcpSocket *client, quint16 servicePort, int delayMs)
{
    auto *service = new QTcpSocket(client);
    auto *held = new QByteArray;
    QObject::connect(client, &QObject::destroyed, [held] { delete held; });
    QObject::connect(client, &QTcpSocket::readyRead, client, [client, service, held] {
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
    QObject::connect(client, &QTcpSocket::disconnected, client, [client, service] {
        service->disconnectFromHost();
        client->deleteLater();
    });
    const QPointer<QTcpSocket> alive(service);
    QTimer::singleShot(delayMs, client, [alive, servicePort] {
        if (alive)
            alive->connectToHost(QHostAddress::LocalHost, servicePort);
    });
}

} // namespace

HandshakeDelay::~HandshakeDelay()
{
    m_thread.quit();
    m_thread.wait();
}

bool HandshakeDelay::start(quint16 servicePort, int delayMs)
{
    m_relay = new QObject;
    m_relay->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_relay, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("bench-handshake-delay"));
    m_thread.start();
    QMetaObject::invokeMethod(
        m_relay,
        [this, servicePort, delayMs] {
            auto *server = new QTcpServer(m_relay);
            QObject::connect(server, &QTcpServer::newConnection, server, [server, servicePort, delayMs] {
                while (QTcpSocket *client = server->nextPendingConnection())
                    relay(client, servicePort, delayMs);
            });
            if (server->listen(QHostAddress::LocalHost))
                m_port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    return m_port != 0;
}
