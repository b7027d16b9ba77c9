#pragma once

#include <QByteArray>
#include <QString>

// Reports the simulated dongle sends about its own settings and the devices bound to it,
// in the attribute layout of its frames (length of type plus value, type, value).
class SimDongleReports
{
public:
    // One bound device of the list (CID 10): the address as the dongle holds it (last
    // byte first), whether it is the connected one, and its name in UTF-8.
    static QByteArray boundDevice(const QByteArray &rawMac, bool connected, const QString &name);
    // The list's end marker, with the number of devices sent.
    static QByteArray boundDevicesEnd(int total);
    // The answer to the light query (CID 43).
    static QByteArray light(bool on);
    // The answer to the short-press query (CID 34): the function of a short press.
    static QByteArray shortPress(int type);
    // The bound-earbuds answer (CID 6): their address as sent, or none when empty.
    static QByteArray boundEarbuds(const QByteArray &rawMac);

    SimDongleReports() = delete;
};
