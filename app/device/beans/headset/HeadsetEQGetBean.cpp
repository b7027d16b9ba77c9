/*
 * Builds the two-byte query for the equalizer preset.
 */
#include "HeadsetEQGetBean.h"

HeadsetEQGetBean::HeadsetEQGetBean()
{
    // Only the type byte follows, as a query carries no value.
    len = 1;
    type = 0xF0;
}

QByteArray HeadsetEQGetBean::encode()
{
    QByteArray out(2, '\0');
    out[0] = static_cast<char>(len & 0xFF);
    out[1] = static_cast<char>(type & 0xFF);
    return out;
}

void HeadsetEQGetBean::decode(QByteArray) {}

QString HeadsetEQGetBean::toString()
{
    return QString();
}
