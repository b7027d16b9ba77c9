/*
 * Sends the short-press function as one byte and records whether the dongle accepted it.
 */
#include "VorxSetShortpressBean.h"

#include "device/beans/AttrBytes.h"

VorxSetShortpressBean::VorxSetShortpressBean(int shortType) : value(shortType)
{
    len = 2;
}

QByteArray VorxSetShortpressBean::encode()
{
    return AttrBytes::oneByte(len, type, value);
}

void VorxSetShortpressBean::decode(QByteArray attribute)
{
    // Anything but a one-byte 1 sets result to false, even after an earlier success.
    result = AttrBytes::isOneByte(attribute) && AttrBytes::u8(attribute, 2) == 1;
}

QString VorxSetShortpressBean::toString()
{
    return result ? QStringLiteral("SetShortpress success") : QStringLiteral("SetShortpress failure");
}
