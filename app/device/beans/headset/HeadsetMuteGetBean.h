#pragma once

#include "device/beans/AttrBean.h"

// The earbuds' answer to the mute query: [status][L][0x01][value]; the status is not tested.
class HeadsetMuteGetBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    bool mute = false;
};
