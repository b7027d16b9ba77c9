#pragma once

#include "HeadsetPairListOpBean.h"

// Disconnects a paired device from the earbuds.
class HeadsetPairListDisconnectBean : public HeadsetPairListOpBean
{
public:
    explicit HeadsetPairListDisconnectBean(const QByteArray &mac);

    QString toString() override;
};
