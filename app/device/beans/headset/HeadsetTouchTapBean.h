#pragma once

#include "HeadsetTouchMapBean.h"

// The single-tap functions of earbuds that report them as their own codes.
class HeadsetTouchTapBean : public HeadsetTouchMapBean
{
public:
    void decode(QByteArray payload) override;
    QString toString() override;
};
