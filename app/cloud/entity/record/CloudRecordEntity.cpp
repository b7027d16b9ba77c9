/*
 * Fills one recording from its JSON object and overwrites every field. CloudRecordListEntity and
 * CloudRecycleListEntity both keep lists of this type, so a key added here is read for either of
 * them.
 */
#include "CloudRecordEntity.h"

#include "cloud/entity/BeanJson.h"

void CloudRecordEntity::parse(QJsonObject result)
{
    app_record_id = BeanJson::text(result, "app_record_id");
    record_id = BeanJson::text(result, "record_id");
    category_id = BeanJson::text(result, "category_id");
    title = BeanJson::text(result, "title");
    subtitle = BeanJson::text(result, "subtitle");
    headset_model = BeanJson::text(result, "headset_model");
    url = BeanJson::text(result, "url");
    address = BeanJson::text(result, "address");
    create_time = BeanJson::int64(result, "create_time");
    duration = BeanJson::int64(result, "duration");
    file_size = BeanJson::int64(result, "file_size");
    update_time = BeanJson::int64(result, "update_time");
    // These four flags and sizes go through int32Trunc, not through the int32 used by the category
    // and quota classes.
    record_type = BeanJson::int32Trunc(result, "record_type");
    call_type = BeanJson::int32Trunc(result, "call_type");
    has_role_separation = BeanJson::int32Trunc(result, "has_role_separation");
    role_size = BeanJson::int32Trunc(result, "role_size");
    delete_time = BeanJson::int64(result, "delete_time");
    remain_time = BeanJson::int64(result, "remain_time");
}
