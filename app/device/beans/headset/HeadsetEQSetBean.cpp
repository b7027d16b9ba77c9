/*
 * Builds the command that selects an equalizer preset; decode ignores its argument.
 */
#include "HeadsetEQSetBean.h"

#include "device/beans/AttrBytes.h"

HeadsetEQSetBean::HeadsetEQSetBean(int eq) : eq(eq)
{
    // Counts the type byte and the preset byte.
    len = 2;
    type = 0xF0;
}

QByteArray HeadsetEQSetBean::encode()
{
    return AttrBytes::oneByte(len, type, eq);
}

void HeadsetEQSetBean::decode(QByteArray) {}

QString HeadsetEQSetBean::toString()
{
    return QString();
}
