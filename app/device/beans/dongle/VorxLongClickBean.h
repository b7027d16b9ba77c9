#pragma once

#include "VorxValueBean.h"

// The dongle's long-click report.
class VorxLongClickBean : public VorxValueBean
{
public:
    QString toString() override;
};
