/*
 * Sends the device type as a three-byte attribute: type 3 goes out as 02 01 03. Received bytes are
 * ignored.
 */
#include "VorxBindDeviceTypeBean.h"

#include "device/beans/AttrBytes.h"

VorxBindDeviceTypeBean::VorxBindDeviceTypeBean(int deviceType) : deviceType(deviceType)
{
    len = 2;
}

QByteArray VorxBindDeviceTypeBean::encode()
{
    return AttrBytes::oneByte(len, type, deviceType);
}

void VorxBindDeviceTypeBean::decode(QByteArray) {}

QString VorxBindDeviceTypeBean::toString()
{
    return QStringLiteral("type: ") + QString::number(deviceType);
}
