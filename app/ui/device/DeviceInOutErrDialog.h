#pragma once

#include "ui/device/DeviceSoundHelpDialog.h"

// Sound routing help while the program's own earbuds are connected.
class DeviceInOutErrDialog : public DeviceSoundHelpDialog
{
    Q_OBJECT
public:
    explicit DeviceInOutErrDialog(QWidget *parent = nullptr);
};
