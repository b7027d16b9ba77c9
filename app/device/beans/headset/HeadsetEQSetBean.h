#pragma once

#include "device/beans/AttrBean.h"

// Sets the earbuds' equalizer preset: [02][F0][eq].
class HeadsetEQSetBean : public AttrBean
{
public:
    explicit HeadsetEQSetBean(int eq);

    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    int eq = 0;
};
