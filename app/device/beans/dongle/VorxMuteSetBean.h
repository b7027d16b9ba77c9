#pragma once

#include "device/beans/AttrBean.h"

// A one-byte on/off value sent to the dongle (mute, broadcast mode).
class VorxMuteSetBean : public AttrBean
{
public:
    explicit VorxMuteSetBean(bool on);

    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    int value = 0;
};
