/*
 * Reads the playing flag from a one-byte attribute; there is nothing to send, so encode returns an
 * empty array.
 */
#include "VorxMusicStatusBean.h"

#include "device/beans/AttrBytes.h"

QByteArray VorxMusicStatusBean::encode()
{
    return QByteArray();
}

void VorxMusicStatusBean::decode(QByteArray attribute)
{
    if (AttrBytes::isOneByte(attribute))
        playing = AttrBytes::u8(attribute, 2) == 1;
}

QString VorxMusicStatusBean::toString()
{
    return QStringLiteral("playing: ") + QString::number(playing ? 1 : 0);
}
