#pragma once

#include "HeadsetPairListOpBean.h"

// Removes a device from the earbuds' pairing list.
class HeadsetPairListDeleteBean : public HeadsetPairListOpBean
{
public:
    explicit HeadsetPairListDeleteBean(const QByteArray &mac);

    QString toString() override;
};
