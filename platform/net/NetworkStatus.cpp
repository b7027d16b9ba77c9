/*
 * Takes a snapshot of the system's interface addresses, copies it into plain entries and derives
 * the connection flags from those. The decision itself touches no system call, so it can be fed
 * made-up entries.
 */
#include "platform/net/NetworkStatus.h"

#include <QDebug>

#include <cerrno>
#include <cstring>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

unsigned NetworkStatus::connectionFlags(const QList<InterfaceEntry> &entries)
{
    for (const InterfaceEntry &entry : entries) {
        if (entry.flags & IFF_LOOPBACK)
            continue;
        if (!(entry.flags & IFF_UP) || !(entry.flags & IFF_RUNNING))
            continue;
        if (entry.family == AF_INET || entry.family == AF_INET6)
            return Lan;
    }
    return 0;
}

bool NetworkStatus::connectedState(unsigned *flags)
{
    *flags = 0;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        // Saved first, since building and logging the message may change errno.
        const int error = errno;
        qWarning().noquote() << QStringLiteral("listing the network interfaces failed: %1")
                                    .arg(QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    QList<InterfaceEntry> entries;
    for (const ifaddrs *item = list; item; item = item->ifa_next) {
        InterfaceEntry entry;
        entry.name = QString::fromLocal8Bit(item->ifa_name);
        entry.flags = item->ifa_flags;
        // An interface can be listed without an address; family 0 then matches neither IP family,
        // so the entry makes no connection.
        entry.family = item->ifa_addr ? item->ifa_addr->sa_family : 0;
        entries.append(entry);
    }
    freeifaddrs(list);
    *flags = connectionFlags(entries);
    return *flags != 0;
}
