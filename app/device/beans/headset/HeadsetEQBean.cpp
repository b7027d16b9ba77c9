/*
 * Reads the equalizer preset code from a reply.
 */
#include "HeadsetEQBean.h"

#include "device/beans/AttrBytes.h"

QByteArray HeadsetEQBean::encode()
{
    return QByteArray();
}

void HeadsetEQBean::decode(QByteArray payload)
{
    // The reply 00 02 F0 05 sets eq to 5; another type keeps the old preset.
    if (AttrBytes::u8(payload, 1) != 0 && AttrBytes::u8(payload, 2) == 0xF0)
        eq = AttrBytes::u8(payload, 3);
}

QString HeadsetEQBean::toString()
{
    return QStringLiteral("device eq: ") + QString::number(eq);
}
