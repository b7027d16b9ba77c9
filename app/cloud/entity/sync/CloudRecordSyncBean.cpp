/*
 * Takes the id, the update time and the tokens from the reply, overwriting earlier values.
 */
#include "CloudRecordSyncBean.h"

#include "cloud/entity/BeanJson.h"

void CloudRecordSyncBean::parse(QJsonObject result)
{
    record_id = BeanJson::text(result, "record_id");
    update_time = BeanJson::int64(result, "update_time");
    token_list = BeanJson::textList(result, "token_list");
}
