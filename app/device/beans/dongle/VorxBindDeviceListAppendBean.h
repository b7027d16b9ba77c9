#pragma once

#include "device/beans/AttrBean.h"

// A device newly added to the dongle's bound-device list; its address comes in the
// order received.
class VorxBindDeviceListAppendBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    QString mac;
    bool connected = false;
    QString name;
};
