#pragma once

#include "HeadsetPairListOpBean.h"

// Connects the earbuds to a paired device.
class HeadsetPairListConnectBean : public HeadsetPairListOpBean
{
public:
    explicit HeadsetPairListConnectBean(const QByteArray &mac);

    QString toString() override;
};
