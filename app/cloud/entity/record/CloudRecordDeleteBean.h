#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of deleting, clearing or restoring a record: its new update time.
class CloudRecordDeleteBean : public BaseEntity
{
public:
    CloudRecordDeleteBean() = default;
    CloudRecordDeleteBean(const CloudRecordDeleteBean &) = default;
    CloudRecordDeleteBean &operator=(const CloudRecordDeleteBean &) = default;
    virtual ~CloudRecordDeleteBean() = default;

    void parse(QJsonObject result) override;

    qint64 update_time = 0;
};
