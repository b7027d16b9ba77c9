#pragma once

#include "device/beans/AttrBean.h"

// The earbuds' own mute report: [L][0x02][value], no status byte.
class HeadsetMuteBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    bool mute = false;
};
