#pragma once

#include "BindDeviceInfoBean.h"

#include "cloud/entity/BaseEntity.h"

#include <QList>

// The devices known for a set of addresses: one entry per key of the result, the key
// being the entry's address. Parsing appends.
class BindDeviceInfoListBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    bool hasDevices = false;
    QList<BindDeviceInfoBean> list;
};
