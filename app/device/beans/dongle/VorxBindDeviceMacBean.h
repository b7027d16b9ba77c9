#pragma once

#include "device/beans/AttrBean.h"

// The address of the earbuds bound to the dongle, or that none are connected (02 01 02).
class VorxBindDeviceMacBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    bool connected = false;
    QString mac;
};
