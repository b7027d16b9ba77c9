#pragma once

#include "device/beans/AttrBean.h"

// The dongle's indicator light and tip: sent as 00 01 v (the dongle expects the length
// byte 0 here), answered with a result that is true when the value byte is 1.
class VorxSetLightBean : public AttrBean
{
public:
    VorxSetLightBean() = default;
    explicit VorxSetLightBean(int open);

    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    bool result = false;
    int value = 1;
};
