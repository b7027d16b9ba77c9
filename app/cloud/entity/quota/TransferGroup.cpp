/*
 * Copies one package group from its JSON object into the fields, each under the key of the same
 * name. Every field is assigned on each call, so a repeated parse overwrites the earlier group.
 */
#include "TransferGroup.h"

#include "cloud/entity/BeanJson.h"

void TransferGroup::parse(const QJsonObject &object)
{
    group_id = BeanJson::text(object, "group_id");
    group_level = BeanJson::text(object, "group_level");
    group_name = BeanJson::text(object, "group_name");
    group_type = BeanJson::text(object, "group_type");
    reset_time = BeanJson::text(object, "reset_time");
    summary_total = BeanJson::int32(object, "summary_total");
    summary_used = BeanJson::int32(object, "summary_used");
    todo_total = BeanJson::int32(object, "todo_total");
    todo_used = BeanJson::int32(object, "todo_used");
    trans_count_total = BeanJson::int32(object, "trans_count_total");
    trans_count_used = BeanJson::int32(object, "trans_count_used");
    // TransferPackageBean::transInsufficient compares this pair and reads a total of -1 as no
    // limit.
    transfer_time_total = BeanJson::int32(object, "transfer_time_total");
    transfer_time_used = BeanJson::int32(object, "transfer_time_used");
    field_4 = BeanJson::int32(object, "field_4");
    caption_total = BeanJson::int32(object, "caption_total");
    caption_used = BeanJson::int32(object, "caption_used");
    platform = BeanJson::int32(object, "platform");
    // Read at 64 bits to match the field, unlike the counters above.
    end_time = BeanJson::int64(object, "end_time");
}
