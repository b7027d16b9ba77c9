/*
 * Reads the mute flag reported by the dongle.
 */
#include "VorxMuteGetBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxMuteGetBean::encode()
{
    return QByteArray();
}

void VorxMuteGetBean::decode(QByteArray attribute)
{
    // An attribute of another shape leaves the last mute value in place.
    if (AttrBytes::isOneByte(attribute))
        mute = AttrBytes::u8(attribute, 2) == 1;
}

QString VorxMuteGetBean::toString()
{
    return QStringLiteral("vorx mute: ") + QString::number(mute ? 1 : 0);
}
