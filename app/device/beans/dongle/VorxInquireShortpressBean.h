#pragma once

#include "VorxValueBean.h"

// The function of the dongle's short press, as answered to the inquiry.
class VorxInquireShortpressBean : public VorxValueBean
{
public:
    QString toString() override;
};
