#pragma once

#include "device/beans/AttrBean.h"

// One entry of the dongle's bound-device list (type 1), or its end marker (type 15)
// carrying the total.
class VorxBindDeviceListBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    // Entries are the same device when their address texts are equal.
    bool operator==(const VorxBindDeviceListBean &other) const { return mac == other.mac; }
    bool operator!=(const VorxBindDeviceListBean &other) const { return !(*this == other); }

    bool isEnd = false;
    QString mac;
    QByteArray rawMac;
    bool connected = false;
    QString name;
    int total = 0;
};
