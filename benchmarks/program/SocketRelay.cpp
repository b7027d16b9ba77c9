/*
 * Joins two sockets by signal handlers alone. Client bytes gather in a heap buffer until the
 * service connects, then pass straight through; a disconnect or error of the service closes the
 * client, whose own disconnect ends both.
 */
#include "SocketRelay.h"

#include <QByteArray>
#include <QTcpSocket>

QTcpSocket *relayToService(QTcpSocket *client)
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
        // Bytes still unread go behind the held ones, which keeps their order.
        held->append(client->readAll());
        service->write(*held);
        held->clear();
    });
    QObject::connect(service, &QTcpSocket::readyRead, client, [client, service] { client->write(service->readAll()); });
    QObject::connect(service, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    QObject::connect(service, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
    QObject::connect(client, &QTcpSocket::disconnected, client, [client, service] {
        service->disconnectFromHost();
        // Takes the service socket and the buffer along.
        client->deleteLater();
    });
    return service;
}
