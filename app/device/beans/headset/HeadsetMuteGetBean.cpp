/*
 * Reads the mute flag from the answer to a query.
 */
#include "HeadsetMuteGetBean.h"

#include "device/beans/AttrBytes.h"

QByteArray HeadsetMuteGetBean::encode()
{
    return QByteArray();
}

void HeadsetMuteGetBean::decode(QByteArray payload)
{
    // The leading status byte shifts the indices by one: 00 02 01 01 gives true.
    if (AttrBytes::u8(payload, 1) != 0 && AttrBytes::u8(payload, 2) == 1)
        mute = AttrBytes::u8(payload, 3) == 1;
}

QString HeadsetMuteGetBean::toString()
{
    return QStringLiteral("device mute: ") + QString::number(mute ? 1 : 0);
}
