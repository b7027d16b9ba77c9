/*
 * Sends the call state as one byte and decodes the dongle's answer into result.
 */
#include "VorxCallStatusSetBean.h"

#include "device/beans/AttrBytes.h"

VorxCallStatusSetBean::VorxCallStatusSetBean(bool inCall) : value(inCall ? 1 : 0)
{
    len = 2;
}

QByteArray VorxCallStatusSetBean::encode()
{
    return AttrBytes::oneByte(len, type, value);
}

void VorxCallStatusSetBean::decode(QByteArray attribute)
{
    // An answer of another shape counts as a refusal, the same as a value other than 1.
    result = AttrBytes::isOneByte(attribute) && AttrBytes::u8(attribute, 2) == 1;
}

QString VorxCallStatusSetBean::toString()
{
    return QStringLiteral("set call status");
}
