#pragma once

#include "cloud/entity/BaseEntity.h"

// One user category of recordings.
class CloudRecordCategoryEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString category_id;
    QString category_name;
    QString create_time; // the server's number in decimal digits
    int category_count = 0;
};
