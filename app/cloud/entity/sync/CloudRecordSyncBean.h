#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QStringList>

// A record's new update time after a change made on the server. Parsing replaces token_list.
class CloudRecordSyncBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString record_id;
    qint64 update_time = 0;
    QStringList token_list;
};
