/*
 * Encodes the light setting as one value byte and keeps the dongle's answer in result.
 */
#include "VorxSetLightBean.h"

#include "device/beans/AttrBytes.h"

// len keeps its base default here, which gives the leading 00 the dongle expects.
VorxSetLightBean::VorxSetLightBean(int open) : value(open) {}

QByteArray VorxSetLightBean::encode()
{
    return AttrBytes::oneByte(len, type, value);
}

void VorxSetLightBean::decode(QByteArray attribute)
{
    result = AttrBytes::isOneByte(attribute) && AttrBytes::u8(attribute, 2) == 1;
}

QString VorxSetLightBean::toString()
{
    return QStringLiteral("VorxSetLightBean { open=%1 success=%2}").arg(value).arg(result ? 1 : 0);
}
