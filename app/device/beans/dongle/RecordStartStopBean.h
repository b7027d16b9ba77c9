#pragma once

#include "VorxValueBean.h"

// The dongle's answer to a recording start or stop (non-zero on success).
class RecordStartStopBean : public VorxValueBean
{
public:
    QString toString() override;
};
