/*
 * Supplies operation code 1, disconnect, to the base class, which does the encoding.
 */
#include "HeadsetPairListDisconnectBean.h"

HeadsetPairListDisconnectBean::HeadsetPairListDisconnectBean(const QByteArray &mac) : HeadsetPairListOpBean(mac, 1) {}

QString HeadsetPairListDisconnectBean::toString()
{
    return QStringLiteral("disconnect item mac: ") + QString::fromUtf8(mac);
}
