/*
 * Supplies operation code 3, delete, to the base class, which encodes it.
 */
#include "HeadsetPairListDeleteBean.h"

HeadsetPairListDeleteBean::HeadsetPairListDeleteBean(const QByteArray &mac) : HeadsetPairListOpBean(mac, 3) {}

QString HeadsetPairListDeleteBean::toString()
{
    return QStringLiteral("delete item mac: ") + QString::fromUtf8(mac);
}
