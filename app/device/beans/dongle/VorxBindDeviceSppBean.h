#pragma once

#include "device/beans/AttrBean.h"

// The dongle's earbud-link report: type 1 02 01 01 is "connected", type 2 an error.
class VorxBindDeviceSppBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    // Adds the flags of another attribute of the same report.
    void absorb(const VorxBindDeviceSppBean &other);

    bool connected = false;
    bool error = false;
};
