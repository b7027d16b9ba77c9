#pragma once

#include "config/ConfigParamSource.h"

class VorxModel;

// The cloud requests' base parameters once the device link runs: the configuration
// model's facts, the dongle as its model describes it, and the earbuds connected through
// it, or without connected earbuds the last ones stored. Installed by the device
// controller; asked on the GUI thread.
class DeviceParamSource : public ConfigParamSource
{
public:
    explicit DeviceParamSource(VorxModel *model); // not owned

    QJsonObject dongleInfo() const override;
    EarbudIdentity earbuds() const override;

private:
    VorxModel *m_model;
};
