#pragma once

#include "cloud/http/BaseParamSource.h"

class VorxModel;

// The device part of the cloud requests' base parameters: the dongle as its model
// describes it, and the earbuds connected through it. Installed by the device controller;
// asked on the GUI thread.
class DeviceParamSource : public BaseParamSource
{
public:
    explicit DeviceParamSource(VorxModel *model); // not owned

    QJsonObject dongleInfo() const override;
    EarbudIdentity earbuds() const override;

private:
    VorxModel *m_model;
};
