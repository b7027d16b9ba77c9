#pragma once

#include <QtGlobal>

// A network probe any user may send: the time of a TCP handshake with an IPv4 host's port,
// a non-blocking connect bounded by a timeout, the connection closed at once. A host that
// completes the handshake and one that resets it (nothing listens on the port) have both
// answered; no answer within the timeout, or the network saying the host cannot be
// reached, is a lost probe. A probe the system does not let start (no socket, no local
// port, a local firewall's veto) says nothing about the network.
//
// Keeps nothing between probes: callable from any thread. A subclass may script the answers.
class HandshakeProbe
{
public:
    static constexpr quint16 DefaultPort = 443;

    enum Status : int {
        Accepted = 0,    // the host completed the handshake
        Refused = 1,     // the host reset it: reachable, the port closed
        TimedOut = 2,    // no answer within the timeout
        Unreachable = 3, // the network answered that the host or its network cannot be reached
        NotRun = 4,      // the system did not let the probe start
    };

    // What one probe got back.
    struct Result
    {
        Status status = TimedOut;
        quint32 roundTripMs = 0; // from the connect to the host's answer; 0 without one
        int error = 0;           // the system's error code of Refused, Unreachable and NotRun

        bool answered() const { return status == Accepted || status == Refused; }
    };

    explicit HandshakeProbe(quint16 port = DefaultPort);
    virtual ~HandshakeProbe() = default;
    HandshakeProbe(const HandshakeProbe &) = delete;
    HandshakeProbe &operator=(const HandshakeProbe &) = delete;

    quint16 port() const { return m_port; }

    // Connects to ipv4 (host byte order) at port() and waits up to timeoutMs for the answer.
    virtual Result probe(quint32 ipv4, int timeoutMs);

    // What a connect that failed with that error code says. Pure.
    static Status statusOfError(int error);

private:
    const quint16 m_port;
};
