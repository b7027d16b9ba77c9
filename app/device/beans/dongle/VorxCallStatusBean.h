#pragma once

#include "VorxValueBean.h"

// The dongle's call-state report (1 while a call is in progress).
class VorxCallStatusBean : public VorxValueBean
{
public:
    QString toString() override;
};
