#pragma once

#include "HeadsetTouchMapBean.h"

// Whether a triple tap during a call switches the microphone: [00][02][01][on].
class HeadsetTouchTripleBean : public HeadsetTouchMapBean
{
public:
    void decode(QByteArray payload) override;
    QString toString() override;
};
