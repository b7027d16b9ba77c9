#pragma once

#include <QThread>
#include <QtGlobal>

class QObject;

// A TCP relay on 127.0.0.1 in front of a local service that holds what each connection sends
// first (a websocket handshake) for a time, then connects on to the service and passes
// everything both ways: every handshake is answered that much late. On a thread of its own;
// made, started and ended on one thread.
class HandshakeDelay
{
public:
    HandshakeDelay() = default;
    ~HandshakeDelay(); // closes every connection and ends the thread
    HandshakeDelay(const HandshakeDelay &) = delete;
    HandshakeDelay &operator=(const HandshakeDelay &) = delete;

    // Listens on a free port for connections to the service's port; false when it cannot.
    bool start(quint16 servicePort, int delayMs);
    quint16 port() const { return m_port; }

private:
    QThread m_thread;
    QObject *m_relay = nullptr; // on m_thread; deleted when it finishes
    quint16 m_port = 0;
};
