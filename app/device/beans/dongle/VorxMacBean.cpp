/*
 * Decodes the dongle's address into text; an empty attribute or one of another type keeps the
 * address already held.
 */
#include "VorxMacBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxMacBean::encode()
{
    return QByteArray();
}

void VorxMacBean::decode(QByteArray attribute)
{
    if (AttrBytes::u8(attribute, 0) != 0 && AttrBytes::u8(attribute, 1) == 1)
        mac = AttrBytes::hex(AttrBytes::reversed(AttrBytes::value(attribute)));
}

QString VorxMacBean::toString()
{
    return QStringLiteral("vorx mac: ") + mac;
}
