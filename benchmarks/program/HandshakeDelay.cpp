/*
 * Relays local TCP connections to a service, opening each onward connection only after a fixed
 * delay. start() makes the server on the relay's own thread and waits until it has tried to
 * listen; the accepted sockets then live and are served there, and end with that thread.
 */
#include "HandshakeDelay.h"

#include "SocketRelay.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// One connection: the client's bytes kept until the delay passed and the service took the
// connection, then relayed as they come.
void relay(QTcpSocket *client, quint16 servicePort, int delayMs)
{
    QTcpSocket *service = relayToService(client);
    const QPointer<QTcpSocket> alive(service);
    // The client is the timer's context, so a client destroyed during the delay cancels the
    // connect.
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
    // Blocks until the lambda has run on the other thread, so m_port is settled before it is read
    // below.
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
