#include "device/model/VorxModel.h"

// Placeholders until the cloud queries land.
QJsonObject VorxModel::httpInfo()
{
    return QJsonObject();
}

void VorxModel::httpQueryHeadset(QString mac)
{
    Q_UNUSED(mac)
}

void VorxModel::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    Q_UNUSED(propertyID)
    Q_UNUSED(oldValue)
    Q_UNUSED(newValue)
}
