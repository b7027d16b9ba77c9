#pragma once

#include "device/beans/AttrBean.h"

// Serial numbers of both earbuds and the case (14 characters each).
class HeadsetSnBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    QString leftSn;
    QString rightSn;
    QString boxSn;
};
