#pragma once

#include "device/beans/AttrBean.h"

// The dongle's serial number; its leading characters are the model code.
class VorxSnBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    QString sn;
};
