#include "device/controller/DeviceParamSource.h"

#include "device/model/VorxModel.h"

DeviceParamSource::DeviceParamSource(VorxModel *model)
    : m_model(model)
{
}

QJsonObject DeviceParamSource::dongleInfo() const
{
    return m_model->httpInfo();
}

EarbudIdentity DeviceParamSource::earbuds() const
{
    HeadsetModel *earbuds = m_model->connectDevice();
    EarbudIdentity identity;
    identity.leftSn = earbuds->leftSn();
    identity.leftMac = earbuds->leftMac();
    identity.rightSn = earbuds->rightSn();
    identity.rightMac = earbuds->rightMac();
    identity.boxSn = earbuds->boxSn();
    return identity;
}
