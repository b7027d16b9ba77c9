/*
 * Takes the record's id and update_time from the reply, overwriting both.
 */
#include "CloudRecordOtherNameEntity.h"

#include "cloud/entity/BeanJson.h"

void CloudRecordOtherNameEntity::parse(QJsonObject result)
{
    record_id = BeanJson::text(result, "record_id");
    update_time = BeanJson::int64(result, "update_time");
}
