/*
 * Decodes a newly bound device into address, link flag and name, then logs it; an attribute of
 * another type leaves the fields unchanged.
 */
#include "VorxBindDeviceListAppendBean.h"

#include "core/log/LogLine.h"
#include "device/beans/AttrBytes.h"

QByteArray VorxBindDeviceListAppendBean::encode()
{
    return QByteArray();
}

void VorxBindDeviceListAppendBean::decode(QByteArray attribute)
{
    const int length = AttrBytes::u8(attribute, 0);
    if (length != 0 && AttrBytes::u8(attribute, 1) == 1) {
        mac = AttrBytes::hex(AttrBytes::slice(attribute, 2, 6));
        connected = AttrBytes::u8(attribute, 8) == 1;
        // Type, address and flag take 8 of the counted bytes: length 12 leaves 4 for the name.
        name = AttrBytes::utf8UntilZero(AttrBytes::available(attribute, 9, length - 8));
    }
    DEBUG_LINE(toString());
}

QString VorxBindDeviceListAppendBean::toString()
{
    return QStringLiteral("device append: ") + name + QLatin1Char('(') + mac + QStringLiteral(")[")
           + QString::number(connected ? 1 : 0) + QLatin1Char(']');
}
