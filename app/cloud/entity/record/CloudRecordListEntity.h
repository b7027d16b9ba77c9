#pragma once

#include "CloudRecordEntity.h"

#include "cloud/entity/BaseEntity.h"

#include <QList>

// One page of the user's cloud recordings. Parsing appends.
class CloudRecordListEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QList<CloudRecordEntity> data_list;
};
