#pragma once

#include "device/beans/AttrBean.h"

// The earbuds' game mode. One family answers with two values (6 and 50 is off), the
// other with one (1 is on).
class HeadsetGameModeBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    bool gameMode = false;
};
