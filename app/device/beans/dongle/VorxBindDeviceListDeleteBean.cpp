/*
 * Builds the outgoing attribute that names a device by its raw address bytes; decode ignores its
 * input.
 */
#include "VorxBindDeviceListDeleteBean.h"

VorxBindDeviceListDeleteBean::VorxBindDeviceListDeleteBean(const QByteArray &mac) : mac(mac)
{
    // One type byte plus six address bytes; encode sends this length whatever the size of mac.
    len = 7;
}

QByteArray VorxBindDeviceListDeleteBean::encode()
{
    QByteArray out;
    out.reserve(2 + mac.size());
    out.append(static_cast<char>(len & 0xFF));
    out.append(static_cast<char>(type & 0xFF));
    out.append(mac);
    return out;
}

void VorxBindDeviceListDeleteBean::decode(QByteArray) {}

QString VorxBindDeviceListDeleteBean::toString()
{
    return QStringLiteral("delete item mac: ") + QString::fromUtf8(mac);
}
