#pragma once

#include "device/beans/AttrBean.h"

// The dongle's firmware version: the value bytes after the first two, as signed
// decimal numbers joined with ".".
class VorxVersionBean : public AttrBean
{
public:
    QByteArray encode() override;
    void decode(QByteArray attribute) override;
    QString toString() override;

    QString version;
};
