#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of a speaker-name change.
class CloudRecordOtherNameEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString record_id;
    qint64 update_time = 0;
};
