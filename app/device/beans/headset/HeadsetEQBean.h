#pragma once

#include "device/beans/AttrBean.h"

// The earbuds' equalizer preset: [status][L][F0][code]; the status is not tested.
class HeadsetEQBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    int eq = 0;
};
