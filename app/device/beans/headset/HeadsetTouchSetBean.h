#pragma once

#include "device/beans/AttrBean.h"

// Assigns a function to a gesture: [02][key][function].
class HeadsetTouchSetBean : public AttrBean
{
public:
    explicit HeadsetTouchSetBean(int key, int function);

    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    int value = 0;
};
