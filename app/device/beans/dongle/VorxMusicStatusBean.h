#pragma once

#include "device/beans/AttrBean.h"

// 
class VorxMusicStatusBean : public AttrBean
{
public:
    QByteArray encode() override;
    // Sets the flag from an attribute 02 01 v (true when v is 1); otherwise keeps the bean.
    void decode(QByteArray attribute) override;
    QString toString() override;

    bool playing = false;
};
