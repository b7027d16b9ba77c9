#pragma once

#include "VorxValueBean.h"

// A short press of the dongle's button, with its function.
class VorxReportShortpressBean : public VorxValueBean
{
public:
    QString toString() override;
};
