#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of the request that asks the cloud to transcribe a record offline.
class ContentOfflineEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    QString toString() const;

    QString record_id;
    int transfer_used = 0;
    int need_offline = 0;
    qint64 update_time = 0;
};
