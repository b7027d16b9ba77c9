#pragma once

#include <QByteArray>
#include <QtGlobal>

// ICMP echo requests over IPv4: one request at a time, waiting for its own reply. Opens
// an ICMP datagram socket where the system lets this user send echoes
// (net.ipv4.ping_group_range), else a raw ICMP socket, which needs root or CAP_NET_RAW;
// with neither the open fails. Replies of other senders, of earlier requests and the
// host's own requests are passed over.
//
// One object is used by one thread at a time. A subclass may script the answers.
class IcmpEcho
{
public:
    enum class Kind { None, Datagram, Raw };
    enum Status : int {
        Success = 0,
        TimedOut = 1,      // no reply within the timeout
        NotOpen = 2,       // no socket
        SendFailed = 3,    // the request could not be sent (errorCode())
        Unreachable = 4,   // the network answered that the host cannot be reached
        ReceiveFailed = 5, // reading the socket failed (errorCode())
    };

    // What one request got back.
    struct Reply
    {
        Status status = TimedOut;
        quint32 address = 0;     // IPv4 address of the answering host, host byte order
        quint32 roundTripMs = 0; // from sending to the reply
        int dataSize = 0;        // payload bytes the reply carried
        int ttl = 0;             // time to live of the reply; 0 when the system did not say
    };

    IcmpEcho() = default;
    virtual ~IcmpEcho();
    IcmpEcho(const IcmpEcho &) = delete;
    IcmpEcho &operator=(const IcmpEcho &) = delete;

    // Opens a datagram socket, else a raw one (closing an open one first); false with the
    // system's error code in *error when neither opens: a refusal (isRefusal) only when both
    // were refused, else the other cause.
    virtual bool open(int *error);
    // Opens exactly that kind; false with the system's error code in *error.
    bool openKind(Kind kind, int *error);
    virtual void close();
    virtual bool isOpen() const { return m_fd >= 0; }
    Kind kind() const { return m_kind; }

    // Sends one echo request with that payload to ipv4 (host byte order) and waits up to
    // timeoutMs for its reply. Returns the number of replies, 1 or 0, with *reply filled
    // either way: an answer carries Success, an unreachable host 1 reply with Unreachable
    // and no data, a timeout or an error 0 replies with its status.
    virtual int sendEcho(quint32 ipv4, const QByteArray &payload, int timeoutMs, Reply *reply);

    // The system's error code of the last SendFailed or ReceiveFailed.
    int errorCode() const { return m_error; }

    // True when that error of an open says the system gives this user no echo socket of
    // that kind (EPERM, EACCES): a datagram socket needs one of the user's groups in
    // net.ipv4.ping_group_range, a raw one CAP_NET_RAW. Other causes (no descriptors or
    // memory left) pass. Pure.
    static bool isRefusal(int error);

    // The Internet checksum of those bytes. Pure.
    static quint16 checksum(const QByteArray &bytes);

private:
    enum class Match { Other, Answer, Unreachable };
    Match matchReply(const char *data, int size, quint32 source, Reply *reply) const;
    quint16 identifier() const;

    int m_fd = -1;
    Kind m_kind = Kind::None;
    quint16 m_id = 0;
    quint16 m_sequence = 0;
    quint32 m_target = 0;
    int m_error = 0;
};
