/*
 * Decodes a one-byte status, where 1 means on; an attribute of any other shape keeps the previous
 * status.
 */
#include "VorxBroadcastStatusBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxBroadcastStatusBean::encode()
{
    return QByteArray();
}

void VorxBroadcastStatusBean::decode(QByteArray attribute)
{
    if (AttrBytes::isOneByte(attribute))
        status = AttrBytes::u8(attribute, 2) == 1;
}

QString VorxBroadcastStatusBean::toString()
{
    return QStringLiteral("vorx broadcast status: ") + QString::number(status ? 1 : 0);
}
