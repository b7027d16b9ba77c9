#pragma once

#include "cloud/entity/BaseEntity.h"

// The cloud space granted for one record's audio.
class CloudPermissionApplyBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString file_path;
    QString oss_id;
};
