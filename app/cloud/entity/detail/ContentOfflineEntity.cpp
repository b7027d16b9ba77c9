/*
 * Reads the offline transcription reply and prints its four fields.
 */
#include "ContentOfflineEntity.h"

#include "cloud/entity/BeanJson.h"

void ContentOfflineEntity::parse(QJsonObject result)
{
    record_id = BeanJson::text(result, "record_id");
    transfer_used = BeanJson::int32(result, "transfer_used");
    need_offline = BeanJson::int32(result, "need_offline");
    update_time = BeanJson::int64(result, "update_time");
}

QString ContentOfflineEntity::toString() const
{
    // The numbers are turned into text so that one arg call fills every marker, and a percent sign
    // in record_id cannot pass for one.
    return QStringLiteral("ContentOfflineEntity { record_id=%1 update_time=%2 transfer_used=%3 need_offline=%4 }")
        .arg(record_id, QString::number(update_time), QString::number(transfer_used), QString::number(need_offline));
}
