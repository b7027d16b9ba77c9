#pragma once

#include "device/beans/AttrBean.h"

// A signed one-byte number reported by the dongle (attribute 02 01 v). Sent never.
class VorxValueBean : public AttrBean
{
public:
    QByteArray encode() override;
    // Takes byte 2 as the value when the attribute is 02 01 ..; otherwise keeps the bean.
    void decode(QByteArray attribute) override;

    int value = 0;
};
