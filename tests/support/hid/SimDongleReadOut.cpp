/*
 * Builds the dongle's read-out answers and installs them on a SimDongle as fixed responders. Each
 * value is wrapped by attribute and then by SimDongle::dongleReport, which adds the header and
 * padding; linkReport and audioReport return such reports without sending them.
 */
#include "support/hid/SimDongleReadOut.h"

#include "support/hid/SimDongle.h"

namespace {

const quint8 kMac = 1;
const quint8 kSn = 2;
const quint8 kVersion = 3;
const quint8 kEarbudsMac = 6;
const quint8 kLink = 9;
const quint8 kAudio = 22;
const quint8 kShortPress = 34;

// The lambda holds its own copy of the payload, so the identity need not outlive teach.
SimDongle::Responder answer(quint8 command, const QByteArray &payload)
{
    return [command, payload](const QByteArray &) { return QList<QByteArray>{SimDongle::dongleReport(command, payload)}; };
}

} // namespace

void SimDongleReadOut::teach(SimDongle &dongle, const Identity &identity)
{
    dongle.onCommand(kMac, answer(kMac, attribute(1, identity.mac)));
    dongle.onCommand(kSn, answer(kSn, attribute(1, identity.sn)));
    dongle.onCommand(kVersion, answer(kVersion, attribute(1, identity.version)));
    dongle.onCommand(kShortPress, answer(kShortPress, attribute(1, QByteArray(1, char(identity.shortType)))));
    // Not connected is a one-byte value.
    const QByteArray earbuds = identity.earbudsMac.isEmpty() ? QByteArray(1, '\x02') : identity.earbudsMac;
    dongle.onCommand(kEarbudsMac, answer(kEarbudsMac, attribute(1, earbuds)));
}

QByteArray SimDongleReadOut::attribute(int type, const QByteArray &value)
{
    QByteArray out;
    // The length counts the type byte too: a six-byte address becomes 07 01 and the address, and
    // dongleReport then writes 8 as the payload length.
    out.append(static_cast<char>(value.size() + 1));
    out.append(static_cast<char>(type));
    out.append(value);
    return out;
}

QByteArray SimDongleReadOut::linkReport(bool connected)
{
    return SimDongle::dongleReport(kLink, attribute(1, QByteArray(1, connected ? '\x01' : '\x00')));
}

QByteArray SimDongleReadOut::audioReport(bool mic, const QByteArray &frame)
{
    return SimDongle::dongleReport(kAudio, attribute(mic ? 2 : 1, frame));
}
