#pragma once

#include "device/beans/AttrBean.h"

// The six address bytes of a bound device to delete or connect.
class VorxBindDeviceListDeleteBean : public AttrBean
{
public:
    explicit VorxBindDeviceListDeleteBean(const QByteArray &mac);

    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    QByteArray mac;
};
