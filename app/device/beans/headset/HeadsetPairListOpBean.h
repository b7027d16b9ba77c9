#pragma once

#include "device/beans/AttrBean.h"

// An operation on one entry of the earbuds' pairing list: [07][operation][6 address bytes].
class HeadsetPairListOpBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray payload) override;

    QByteArray mac;

protected:
    HeadsetPairListOpBean(const QByteArray &mac, int operation);
};
