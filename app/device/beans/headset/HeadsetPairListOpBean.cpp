/*
 * Encodes the frame shared by the pairing-list commands; derived classes supply the operation
 * code.
 */
#include "HeadsetPairListOpBean.h"

#include "device/beans/AttrBytes.h"

HeadsetPairListOpBean::HeadsetPairListOpBean(const QByteArray &mac, int operation) : mac(mac)
{
    // One operation byte plus six address bytes.
    len = 7;
    type = operation;
}

QByteArray HeadsetPairListOpBean::encode()
{
    QByteArray out;
    out.reserve(8);
    out.append(static_cast<char>(len & 0xFF));
    out.append(static_cast<char>(type & 0xFF));
    // A short address is filled with zeros, so the frame matches its length byte.
    out.append(AttrBytes::slice(mac, 0, 6));
    return out;
}

void HeadsetPairListOpBean::decode(QByteArray) {}
