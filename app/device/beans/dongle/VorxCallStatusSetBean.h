#pragma once

#include "device/beans/AttrBean.h"

// Tells the dongle whether a call is in progress (1) or not (0); answered with a result.
class VorxCallStatusSetBean : public AttrBean
{
public:
    VorxCallStatusSetBean() = default;
    explicit VorxCallStatusSetBean(bool inCall);

    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    int value = 1;
    bool result = true;
};
