/*
 * Passes the view to SimplePresenter and keeps a typed pointer to it.
 */
#include "ui/device/DevicePresenter.h"

DevicePresenter::DevicePresenter(IDeviceView *view) : SimplePresenter(view), m_view(view) {}
