/*
 * Times a TCP handshake with a non-blocking connect. The probe starts the connect, polls the
 * socket for writability until the time is up, takes the outcome from SO_ERROR and has it turned
 * into a status by a pure mapping. The socket lives within one call, held by a guard that closes
 * it on each return.
 */
#include "platform/net/HandshakeProbe.h"

#include <chrono>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using HandshakeClock = std::chrono::steady_clock;

int msSinceStart(HandshakeClock::time_point start)
{
    // The steady clock keeps a change of the system time out of both the timeout and the round
    // trip.
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(HandshakeClock::now() - start).count());
}

// Closes the socket on every path.
struct SocketGuard
{
    int fd;
    ~SocketGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

HandshakeProbe::HandshakeProbe(quint16 port)
    : m_port(port)
{
}

HandshakeProbe::Status HandshakeProbe::statusOfError(int error)
{
    switch (error) {
    case 0:
        return Accepted;
    case ECONNREFUSED:
    case ECONNRESET:
        return Refused;
    case ETIMEDOUT:
        return TimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return Unreachable;
    default:
        // Out of descriptors, memory or local ports, or a local firewall's veto (EPERM,
        // EACCES): nothing left this machine.
        return NotRun;
    }
}

HandshakeProbe::Result HandshakeProbe::probe(quint32 ipv4, int timeoutMs)
{
    Result result;
    const SocketGuard socket{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0) {
        result.status = NotRun;
        result.error = errno;
        return result;
    }

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = htonl(ipv4);
    const HandshakeClock::time_point start = HandshakeClock::now();
    int error = 0;
    if (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        error = errno;
        // An interrupted connect goes on by itself, as one in progress.
        if (error == EINPROGRESS || error == EINTR) {
            // Stands as the outcome unless getsockopt replaces it, so running out of time needs no
            // handling of its own. A timeoutMs of 0 or less never polls and ends here too.
            error = ETIMEDOUT;
            for (;;) {
                // Counted from the start each round, so a signal does not lengthen the wait: with
                // 1000 ms allowed and an interruption after 300, the next poll gets 700.
                const int left = timeoutMs - msSinceStart(start);
                if (left <= 0)
                    break;
                pollfd item{socket.fd, POLLOUT, 0};
                const int ready = ::poll(&item, 1, left);
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready < 0) {
                    error = errno;
                    result.status = NotRun;
                    result.error = error;
                    return result;
                }
                if (ready == 0)
                    break;
                socklen_t length = sizeof error;
                // Writable means just that the connect has ended, well or badly. SO_ERROR tells
                // which: 0 for a completed handshake, ECONNREFUSED for a closed port.
                if (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
                break;
            }
        }
    }
    result.status = statusOfError(error);
    if (result.status != Accepted)
        result.error = error;
    if (result.answered())
        result.roundTripMs = quint32(msSinceStart(start));
    // The system's own ETIMEDOUT and the expired wait end alike, with no error code kept.
    if (result.status == TimedOut)
        result.error = 0;
    return result;
}
