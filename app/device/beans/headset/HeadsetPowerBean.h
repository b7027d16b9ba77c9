#pragma once

#include "device/beans/AttrBean.h"

#include <QMetaType>

// Battery levels and charging of both earbuds and the case, reported by the earbuds.
// A level of -1 means the earbud is absent.
class HeadsetPowerBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    bool operator==(const HeadsetPowerBean &other) const;
    bool operator!=(const HeadsetPowerBean &other) const { return !(*this == other); }

    int leftPower = 0;
    bool leftCharging = false;
    int rightPower = 0;
    bool rightCharging = false;
    int boxPower = 0;
    bool boxCharging = false;
    int flagsHigh = 0;
    int flagsMid = 0;
    int flagsLow = 0;
};
Q_DECLARE_METATYPE(HeadsetPowerBean)
