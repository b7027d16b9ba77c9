#pragma once

#include <QList>
#include <QString>

// Whether the machine has a network connection, and of which kinds. On Linux a connection
// is a network interface other than loopback that is up and running and holds an IPv4 or
// IPv6 address; such a connection is of kind Lan. Modem and Proxy are never reported here.
// The default implementation asks the system on every call; a subclass may script the
// answers. Callable from any thread.
class NetworkStatus
{
public:
    enum Flag : unsigned { Modem = 0x1, Lan = 0x2, Proxy = 0x4 };

    // One address of one interface, as the system lists it.
    struct InterfaceEntry
    {
        QString name;
        unsigned flags = 0; // IFF_* of the interface
        int family = 0;     // AF_* of the address; 0 when the entry has no address
    };

    virtual ~NetworkStatus() = default;

    // True when connected, *flags then holds the connection kinds; false (flags 0) when not,
    // or when the interfaces cannot be listed (logged).
    virtual bool connectedState(unsigned *flags);

    // The kinds of connection those entries make; 0 when none. Pure.
    static unsigned connectionFlags(const QList<InterfaceEntry> &entries);
};
