#pragma once

#include "VorxValueBean.h"

// The dongle's captions-interrupt report.
class VorxCaptionsInterruptBean : public VorxValueBean
{
public:
    QString toString() override;
};
