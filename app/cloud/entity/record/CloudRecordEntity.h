#pragma once

#include "cloud/entity/BaseEntity.h"

// One cloud recording as the record list and the recycle bin return it.
class CloudRecordEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString app_record_id;
    QString record_id;
    QString category_id;
    QString title;
    QString subtitle;
    QString headset_model;
    QString url;
    QString address;
    qint64 create_time = 0;
    qint64 duration = 0;
    qint64 file_size = 0;
    qint64 update_time = 0;
    int record_type = 0;
    int call_type = 0;
    int has_role_separation = 0;
    int role_size = 0;
    qint64 delete_time = 0;
    qint64 remain_time = 0;
};
