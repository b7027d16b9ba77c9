#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the device page (DEVICE).
class DevicePresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit DevicePresenter(IDeviceView *view);

private:
    IDeviceView *m_view; // not owned
};
