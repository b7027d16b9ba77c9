#pragma once

#include "ui/framework/IScreenViews.h"
#include "ui/framework/SimplePresenter.h"

// The presenter of the device page (DEVICE).
class DevicePresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit DevicePresenter(IDeviceView *view);

private:
    IDeviceView *m_view; // not owned
};
