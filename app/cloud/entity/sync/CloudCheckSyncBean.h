#pragma once

#include "cloud/entity/BaseEntity.h"

// The time of the user's latest change in the cloud.
class CloudCheckSyncBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    qint64 sync_time = 0;
};
