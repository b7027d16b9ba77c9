/*
 * A send-only command bean for a single game-mode value.
 */
#pragma once

#include "device/beans/AttrBean.h"

// One game-mode attribute: [02][type][value].
class HeadsetGameModeSetBean : public AttrBean
{
public:
    // attributeType ends up in the inherited type field.
    explicit HeadsetGameModeSetBean(int attributeType, int value);

    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    int value = 0;
};
