/*
 * Encodes the registration request as one value byte and reads the reply into result.
 */
#include "VorxMusicRegisterBean.h"

#include "device/beans/AttrBytes.h"

VorxMusicRegisterBean::VorxMusicRegisterBean(bool on) : value(on ? 1 : 2)
{
    len = 2;
}

QByteArray VorxMusicRegisterBean::encode()
{
    return AttrBytes::oneByte(len, type, value);
}

void VorxMusicRegisterBean::decode(QByteArray attribute)
{
    // A reply of another shape clears result, just as a value other than 1 does.
    result = AttrBytes::isOneByte(attribute) && AttrBytes::u8(attribute, 2) == 1;
}

QString VorxMusicRegisterBean::toString()
{
    return QStringLiteral("reg music status");
}
