/*
 * Encodes an on/off choice as a value byte of 1 or 0; replies are ignored.
 */
#include "VorxMuteSetBean.h"

#include "device/beans/AttrBytes.h"

VorxMuteSetBean::VorxMuteSetBean(bool on) : value(on ? 1 : 0)
{
    // Counts the type byte and the value byte.
    len = 2;
}

QByteArray VorxMuteSetBean::encode()
{
    return AttrBytes::oneByte(len, type, value);
}

void VorxMuteSetBean::decode(QByteArray) {}

QString VorxMuteSetBean::toString()
{
    return QString();
}
