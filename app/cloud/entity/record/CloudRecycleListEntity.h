#pragma once

#include "CloudRecordEntity.h"

#include "cloud/entity/BaseEntity.h"

#include <QList>

// One page of the recycle bin. Parsing appends.
class CloudRecycleListEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QList<CloudRecordEntity> data_list;
};
