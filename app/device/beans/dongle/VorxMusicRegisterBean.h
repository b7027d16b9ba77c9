#pragma once

#include "device/beans/AttrBean.h"

// Music registration on the dongle: sent as 1 (on) or 2 (off), answered with a result.
class VorxMusicRegisterBean : public AttrBean
{
public:
    VorxMusicRegisterBean() = default;
    explicit VorxMusicRegisterBean(bool on);

    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    int value = 1;
    bool result = false;
};
