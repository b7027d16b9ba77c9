/*
 * Builds the command that selects a noise-control mode; decode ignores its argument.
 */
#include "HeadsetDenoiseSetBean.h"

#include "device/beans/AttrBytes.h"

HeadsetDenoiseSetBean::HeadsetDenoiseSetBean(int mode) : mode(mode)
{
    // Counts the type byte and the mode byte.
    len = 2;
    type = 1;
}

QByteArray HeadsetDenoiseSetBean::encode()
{
    return AttrBytes::oneByte(len, type, mode);
}

void HeadsetDenoiseSetBean::decode(QByteArray) {}

QString HeadsetDenoiseSetBean::toString()
{
    return QString();
}
