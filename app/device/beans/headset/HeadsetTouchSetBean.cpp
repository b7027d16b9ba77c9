/*
 * Builds the command that assigns one function to one gesture.
 */
#include "HeadsetTouchSetBean.h"

#include "device/beans/AttrBytes.h"

HeadsetTouchSetBean::HeadsetTouchSetBean(int key, int function) : value(function)
{
    len = 2;
    // The gesture itself serves as the attribute type.
    type = key;
}

QByteArray HeadsetTouchSetBean::encode()
{
    return AttrBytes::oneByte(len, type, value);
}

void HeadsetTouchSetBean::decode(QByteArray) {}

QString HeadsetTouchSetBean::toString()
{
    return QString();
}
