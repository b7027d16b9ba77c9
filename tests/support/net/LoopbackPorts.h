#pragma once

#include <QtGlobal>

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Ports of 127.0.0.1 with a fixed answer to a TCP handshake, for the network probe. Each
// holds its socket for its life; port() is 0 when it could not be set up.
namespace LoopbackPorts {

inline quint16 boundPort(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

inline int boundSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A port bound but never listening: the system resets every handshake, and nobody else
// can listen there meanwhile.
class Closed
{
public:
    Closed() : m_fd(boundSocket()) {}
    ~Closed()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Closed(const Closed &) = delete;
    Closed &operator=(const Closed &) = delete;
    quint16 port() const { return m_fd >= 0 ? boundPort(m_fd) : 0; }

private:
    int m_fd;
};

// A listener whose accept queue is full: the system drops every further handshake's first
// packet, as a host that has gone would leave it unanswered.
class BlackHole
{
public:
    BlackHole()
    {
        m_listener = boundSocket();
        if (m_listener < 0 || ::listen(m_listener, 0) != 0)
            return;
        const quint16 listening = boundPort(m_listener);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(listening);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
            return;
        // The queue holds the filler once the listener reads as ready.
        pollfd item{m_listener, POLLIN, 0};
        int ready = -1;
        do
            ready = ::poll(&item, 1, 10000);
        while (ready < 0 && errno == EINTR);
        if (ready == 1)
            m_port = listening;
    }
    ~BlackHole()
    {
        for (int fd : {m_filler, m_listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    BlackHole(const BlackHole &) = delete;
    BlackHole &operator=(const BlackHole &) = delete;
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

} // namespace LoopbackPorts
