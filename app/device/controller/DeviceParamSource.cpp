/*
 * Supplies dongle and earbud facts read anew at each call, so nothing is kept here that could go
 * stale. The model is not owned and must outlive this object.
 */
#include "device/controller/DeviceParamSource.h"

#include "device/model/VorxModel.h"
#include "device/record/ConnectDeviceCache.h"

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
    // An empty address is the test for no earbuds; all five fields then come from the cache, never
    // a mix of both.
    if (earbuds->mac().isEmpty()) {
        // No earbuds connected: the last ones, as stored by either device model.
        const ConnectDeviceCache last = ConnectDeviceCache::lastStored();
        identity.leftSn = last.snL;
        identity.leftMac = last.macL;
        identity.rightSn = last.snR;
        identity.rightMac = last.macR;
        identity.boxSn = last.sn;
        return identity;
    }
    identity.leftSn = earbuds->leftSn();
    identity.leftMac = earbuds->leftMac();
    identity.rightSn = earbuds->rightSn();
    identity.rightMac = earbuds->rightMac();
    identity.boxSn = earbuds->boxSn();
    return identity;
}
