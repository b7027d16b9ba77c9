#pragma once

#include "ui/device/DeviceSoundHelpDialog.h"

// Sound routing help while no earbuds of the program's own kind are connected.
class DeviceDisConnectInOutErrDialog : public DeviceSoundHelpDialog
{
    Q_OBJECT
public:
    explicit DeviceDisConnectInOutErrDialog(QWidget *parent = nullptr);
};
