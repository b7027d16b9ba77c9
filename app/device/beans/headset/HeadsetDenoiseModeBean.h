#pragma once

#include "device/beans/AttrBean.h"

#include <QMetaType>

// The earbuds' noise-control mode and the levels they use for the generic noise
// cancelling and transparency choices. The query result starts with a status byte;
// the earbuds' own notification (isBack) has none.
class HeadsetDenoiseModeBean : public AttrBean
{
public:
    HeadsetDenoiseModeBean() = default;
    explicit HeadsetDenoiseModeBean(bool isBack);

    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    // isBack does not count.
    bool operator==(const HeadsetDenoiseModeBean &other) const;
    bool operator!=(const HeadsetDenoiseModeBean &other) const { return !(*this == other); }

    bool isBack = false;
    int denoiseMode = 0;
    int denoiseDefault = 0;
    int transparentDefault = 0;
};
Q_DECLARE_METATYPE(HeadsetDenoiseModeBean)
