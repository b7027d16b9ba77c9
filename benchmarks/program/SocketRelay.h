#pragma once

class QTcpSocket;

// Passes one client connection's bytes on to a service and the service's back: what the
// client sends before the service takes the connection is kept until it does, and either side
// gone closes the other once it has sent what it has. Returns the service's socket, a child
// of the client, not yet connected: the caller connects it when it chooses.
QTcpSocket *relayToService(QTcpSocket *client);
