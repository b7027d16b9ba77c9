#pragma once

#include "device/beans/AttrBean.h"

// Asks the earbuds for their equalizer preset: [01][F0].
class HeadsetEQGetBean : public AttrBean
{
public:
    HeadsetEQGetBean();

    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;
};
