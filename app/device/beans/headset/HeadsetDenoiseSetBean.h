/*
 * A send-only command bean whose mode is given at construction.
 */
#pragma once

#include "device/beans/AttrBean.h"

// Sets the earbuds' noise-control mode: [02][01][mode].
class HeadsetDenoiseSetBean : public AttrBean
{
public:
    explicit HeadsetDenoiseSetBean(int mode);

    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    // Read when encode runs, so a later change is sent too.
    int mode = 0;
};
