#pragma once

#include "device/beans/headset/HeadsetPairListBean.h"

#include <QByteArray>
#include <QString>

// An entry of the earbuds' pair list, as the dongle reports one: mac in hex.
inline HeadsetPairListBean headsetPair(const QString &mac, bool connected, const QString &name)
{
    HeadsetPairListBean entry;
    entry.mac = mac;
    entry.rawMac = QByteArray::fromHex(mac.toLatin1());
    entry.connected = connected;
    entry.name = name;
    return entry;
}
