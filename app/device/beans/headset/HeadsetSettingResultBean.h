#pragma once

#include "device/beans/AttrBean.h"

// The earbuds' answer to a setting change: the status byte, 0 for success.
class HeadsetSettingResultBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    bool success = false;
    int code = 0;
};
