#pragma once

#include "device/beans/AttrBean.h"

// Tells the dongle the relayed-frame layout of the connected earbuds.
class VorxBindDeviceTypeBean : public AttrBean
{
public:
    explicit VorxBindDeviceTypeBean(int deviceType);

    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    int deviceType = 0;
};
