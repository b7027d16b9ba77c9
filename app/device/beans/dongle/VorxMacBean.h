#pragma once

#include "device/beans/AttrBean.h"

// The dongle's own address.
class VorxMacBean : public AttrBean
{
public:
    QByteArray encode() override;
    // The value bytes in reverse order as lower-case hex (AA BB .. FF gives ff..bbaa).
    void decode(QByteArray attribute) override;
    QString toString() override;

    QString mac;
};
