#pragma once

#include <QSslConfiguration>
#include <QThread>
#include <QtGlobal>

class QObject;

// A TLS front on 127.0.0.1 for a local plain service: each connection's TLS ends here, with
// the server identity it was given, and what it carries passes on to the service and back,
// as it does through a load balancer in front of the real cloud. On a thread of its own;
// made, started and ended on one thread.
class TlsFront
{
public:
    TlsFront() = default;
    ~TlsFront(); // closes every connection and ends the thread
    TlsFront(const TlsFront &) = delete;
    TlsFront &operator=(const TlsFront &) = delete;

    // Listens on a free port for TLS connections to the service's port; false when it cannot.
    bool start(quint16 servicePort, const QSslConfiguration &server);
    quint16 port() const { return m_port; }

private:
    QThread m_thread;
    QObject *m_front = nullptr; // on m_thread; deleted when it finishes
    quint16 m_port = 0;
};
