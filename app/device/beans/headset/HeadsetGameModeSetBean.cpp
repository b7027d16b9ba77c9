/*
 * Builds a command carrying one game-mode value; the caller chooses the attribute type, so two
 * attributes take two beans.
 */
#include "HeadsetGameModeSetBean.h"

#include "device/beans/AttrBytes.h"

HeadsetGameModeSetBean::HeadsetGameModeSetBean(int attributeType, int value) : value(value)
{
    len = 2;
    type = attributeType;
}

QByteArray HeadsetGameModeSetBean::encode()
{
    return AttrBytes::oneByte(len, type, value);
}

void HeadsetGameModeSetBean::decode(QByteArray) {}

QString HeadsetGameModeSetBean::toString()
{
    return QString();
}
