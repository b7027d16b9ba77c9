#pragma once

#include "device/beans/AttrBean.h"

// Sets the function of the dongle's short press; answered with a result.
class VorxSetShortpressBean : public AttrBean
{
public:
    VorxSetShortpressBean() = default;
    explicit VorxSetShortpressBean(int shortType);

    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    bool result = false;
    int value = 0;
};
