/*
 * Supplies operation code 2, connect, to the base class, which does the encoding.
 */
#include "HeadsetPairListConnectBean.h"

HeadsetPairListConnectBean::HeadsetPairListConnectBean(const QByteArray &mac) : HeadsetPairListOpBean(mac, 2) {}

QString HeadsetPairListConnectBean::toString()
{
    return QStringLiteral("connect item mac: ") + QString::fromUtf8(mac);
}
