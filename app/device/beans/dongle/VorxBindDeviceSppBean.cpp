/*
 * Decodes a link report into a connected and an error flag, which absorb merges across the
 * attributes of one report.
 */
#include "VorxBindDeviceSppBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxBindDeviceSppBean::encode()
{
    return QByteArray();
}

void VorxBindDeviceSppBean::decode(QByteArray attribute)
{
    // Both flags restart on each decode, so a bean holds one attribute's result until absorb adds
    // another's.
    connected = false;
    error = false;
    const int length = AttrBytes::u8(attribute, 0);
    if (length == 0)
        return;
    const int kind = AttrBytes::u8(attribute, 1);
    if (kind == 1)
        connected = length == 2 && AttrBytes::u8(attribute, 2) == 1;
    else if (kind == 2)
        error = true;
}

QString VorxBindDeviceSppBean::toString()
{
    return QStringLiteral("connected: ") + QString::number(connected ? 1 : 0) + QStringLiteral(", err: ")
           + QString::number(error ? 1 : 0);
}

void VorxBindDeviceSppBean::absorb(const VorxBindDeviceSppBean &other)
{
    // Flags are only ever raised here, so the merging order does not matter.
    connected = connected || other.connected;
    error = error || other.error;
}
