/*
 * Reads the mute flag from the earbuds' own report.
 */
#include "HeadsetMuteBean.h"

#include "device/beans/AttrBytes.h"

QByteArray HeadsetMuteBean::encode()
{
    return QByteArray();
}

void HeadsetMuteBean::decode(QByteArray payload)
{
    // 02 02 01 gives true and 02 02 00 false; other types keep the flag.
    if (AttrBytes::u8(payload, 0) != 0 && AttrBytes::u8(payload, 1) == 2)
        mute = AttrBytes::u8(payload, 2) == 1;
}

QString HeadsetMuteBean::toString()
{
    return QStringLiteral("device mute: ") + QString::number(mute ? 1 : 0);
}
