/*
 * Builds an ICMP echo request by hand, sends it and reads messages until one answers it or the
 * time is up. Opening picks the socket kind, and that kind decides how an incoming message is
 * parsed and where the identifier comes from. Sending stores the target and the sequence number,
 * which the matching step then compares with what arrives, so a second request must not start
 * before the first has returned.
 */
#include "platform/net/IcmpEcho.h"

#include <QRandomGenerator>

#include <chrono>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kIcmpHeader = 8;
constexpr unsigned char kEchoReply = 0;
constexpr unsigned char kUnreachable = 3;
constexpr unsigned char kEchoRequest = 8;
constexpr unsigned char kTimeExceeded = 11;
constexpr int kReceiveBuffer = 65536;

// Network byte order, high byte first. The casts to quint8 matter where char is signed: without
// them a byte of 0x80 or more would extend its sign over the other half.
quint16 read16(const char *p)
{
    return quint16((quint8(p[0]) << 8) | quint8(p[1]));
}

void write16(char *p, quint16 value)
{
    p[0] = char(value >> 8);
    p[1] = char(value & 0xff);
}

quint32 read32(const char *p)
{
    return (quint32(read16(p)) << 16) | read16(p + 2);
}

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

} // namespace

IcmpEcho::~IcmpEcho()
{
    // Named with its class because a destructor does not dispatch to a subclass's override; this
    // closes the descriptor held here.
    IcmpEcho::close();
}

// One's complement sum of big-endian 16-bit words, then inverted. The bytes 08 00 00 01 00 01 add
// up to 0x0802 and give 0xf7fd.
quint16 IcmpEcho::checksum(const QByteArray &bytes)
{
    quint32 sum = 0;
    const int size = bytes.size();
    for (int i = 0; i + 1 < size; i += 2)
        sum += read16(bytes.constData() + i);
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (size % 2)
        sum += quint32(quint8(bytes.at(size - 1))) << 8;
    // A loop because folding can carry again: 0x1ffff folds to 0x10000, and that to 1.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

bool IcmpEcho::isRefusal(int error)
{
    return error == EPERM || error == EACCES;
}

bool IcmpEcho::open(int *error)
{
    if (openKind(Kind::Datagram, error))
        return true;
    // Kept because the second attempt overwrites *error, which must not be null.
    const int datagramError = *error;
    if (openKind(Kind::Raw, error))
        return true;
    // A refused datagram socket leaves the raw socket's error standing. Any other datagram failure
    // wins: EMFILE followed by EPERM reports EMFILE, so a shortage is not taken for a missing
    // permission.
    if (!isRefusal(datagramError))
        *error = datagramError;
    return false;
}

bool IcmpEcho::openKind(Kind kind, int *error)
{
    // Runs before anything can fail, so an unsuccessful call leaves no earlier socket open.
    close();
    *error = 0;
    if (kind == Kind::None) {
        *error = EINVAL;
        return false;
    }
    const int type = kind == Kind::Datagram ? SOCK_DGRAM : SOCK_RAW;
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    if (kind == Kind::Datagram) {
        // The reply's time to live arrives as ancillary data; a raw socket reads it from
        // the IP header.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    }
    m_fd = fd;
    m_kind = kind;
    // A raw socket sees every ICMP message of the host: our identifier tells ours apart.
    // A datagram socket's identifier is its port, which the system picks at the first send.
    m_id = quint16(QRandomGenerator::global()->bounded(1, 0x10000));
    m_sequence = 0;
    return true;
}

void IcmpEcho::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting the descriptor makes a second close do nothing and keeps a reused descriptor
    // number from being closed by mistake.
    m_fd = -1;
    m_kind = Kind::None;
}

quint16 IcmpEcho::identifier() const
{
    if (m_kind != Kind::Datagram)
        return m_id;
    // The system puts the local port into the identifier field of a datagram socket's echoes, so
    // the number to compare with is asked from the socket rather than taken from m_id.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

// Decides whether one received message belongs to the current request. The reply is written just
// before a match is returned; a message that is passed over leaves it untouched. For a raw socket,
// ttl and source come from the IP header instead of the arguments.
IcmpEcho::Match IcmpEcho::matchReply(const char *data, int size, quint32 source, Reply *reply) const
{
    int ttl = reply->ttl;
    if (m_kind == Kind::Raw) {
        // A raw socket's message starts with the IP header.
        if (size < 20)
            return Match::Other;
        // The low four bits count 32-bit words: a first byte of 0x45 gives 5 * 4 = 20 bytes.
        // Options make the header longer, so the ICMP part is found by this value, and the size is
        // checked again before anything past the header is read.
        const int headerSize = (quint8(data[0]) & 0x0f) * 4;
        if (headerSize < 20 || size < headerSize + kIcmpHeader)
            return Match::Other;
        ttl = quint8(data[8]);
        source = read32(data + 12);
        data += headerSize;
        size -= headerSize;
    }
    if (size < kIcmpHeader)
        return Match::Other;
    const quint16 id = identifier();
    const unsigned char type = quint8(data[0]);
    if (type == kEchoReply) {
        // All three must agree. The sequence number rules out a late reply to an earlier request,
        // the identifier another program's echo.
        if (read16(data + 4) != id || read16(data + 6) != m_sequence || source != m_target)
            return Match::Other;
        reply->address = source;
        reply->dataSize = size - kIcmpHeader;
        reply->ttl = ttl;
        return Match::Answer;
    }
    if ((type == kUnreachable || type == kTimeExceeded) && m_kind == Kind::Raw) {
        // The error quotes our request: its IP header, then its first eight bytes.
        const char *quoted = data + kIcmpHeader;
        // The quote comes from the network, so its lengths are checked like those of the outer
        // header before its fields are read.
        const int quotedSize = size - kIcmpHeader;
        if (quotedSize < 20)
            return Match::Other;
        const int innerHeader = (quint8(quoted[0]) & 0x0f) * 4;
        if (innerHeader < 20 || quotedSize < innerHeader + kIcmpHeader)
            return Match::Other;
        const char *request = quoted + innerHeader;
        // The destination address sits at offset 16 of the quoted IP header. It is compared
        // instead of the sender, because such an error may come from a router on the way; the
        // reply then carries that router's address.
        if (quint8(request[0]) != kEchoRequest || read16(request + 4) != id || read16(request + 6) != m_sequence
            || read32(quoted + 16) != m_target)
            return Match::Other;
        reply->address = source;
        reply->dataSize = 0;
        reply->ttl = ttl;
        return Match::Unreachable;
    }
    return Match::Other;
}

int IcmpEcho::sendEcho(quint32 ipv4, const QByteArray &payload, int timeoutMs, Reply *reply)
{
    *reply = Reply();
    if (m_fd < 0) {
        reply->status = NotOpen;
        return 0;
    }
    m_target = ipv4;
    // Advanced before use, so the first request after an open carries 1. After 65535 it wraps to
    // 0, which does no harm as only the current number is compared.
    ++m_sequence;
    QByteArray packet(kIcmpHeader, '\0');
    packet[0] = char(kEchoRequest);
    write16(packet.data() + 4, m_id);
    write16(packet.data() + 6, m_sequence);
    packet += payload;
    // Computed last, over header and payload, while the checksum field still holds the zeros it
    // was filled with.
    write16(packet.data() + 2, checksum(packet));

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(ipv4);
    const Clock::time_point sent = Clock::now();
    if (::sendto(m_fd, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<const sockaddr *>(&to),
                 sizeof to)
        < 0) {
        m_error = errno;
        reply->status = SendFailed;
        return 0;
    }

    // Large enough for the biggest IPv4 packet, whose length field ends at 65535, so no message is
    // cut short.
    QByteArray buffer(kReceiveBuffer, Qt::Uninitialized);
    char control[64];
    for (;;) {
        // Messages of others also wake the poll. Taking the remaining time anew each round keeps a
        // stream of them from extending the wait past timeoutMs.
        const int left = timeoutMs - msSince(sent);
        if (left <= 0)
            break;
        pollfd item{m_fd, POLLIN, 0};
        const int ready = ::poll(&item, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            m_error = errno;
            reply->status = ReceiveFailed;
            return 0;
        }
        if (ready == 0)
            break;

        sockaddr_in from{};
        iovec io{buffer.data(), size_t(buffer.size())};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_DONTWAIT keeps the call from blocking past the timeout if the message poll announced
        // is gone by now; the EAGAIN that results goes back to polling.
        const ssize_t got = ::recvmsg(m_fd, &message, MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            if (errno == EHOSTUNREACH || errno == ENETUNREACH) {
                reply->status = Unreachable;
                return 1;
            }
            m_error = errno;
            reply->status = ReceiveFailed;
            return 0;
        }
        for (cmsghdr *part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
            if (part->cmsg_level == IPPROTO_IP && part->cmsg_type == IP_TTL
                && part->cmsg_len >= CMSG_LEN(sizeof(int))) {
                int ttl = 0;
                // Copied rather than read through a cast pointer, as the control data is plain
                // bytes with no promise of an int's alignment.
                std::memcpy(&ttl, CMSG_DATA(part), sizeof ttl);
                reply->ttl = ttl;
            }
        }
        const Match match = matchReply(buffer.constData(), int(got), ntohl(from.sin_addr.s_addr), reply);
        if (match == Match::Other) {
            // The value belonged to a message that was passed over; left in place, it could be
            // reported with a later one that carries no time to live.
            reply->ttl = 0;
            continue;
        }
        reply->roundTripMs = quint32(msSince(sent));
        reply->status = match == Match::Answer ? Success : Unreachable;
        return 1;
    }
    reply->status = TimedOut;
    return 0;
}
