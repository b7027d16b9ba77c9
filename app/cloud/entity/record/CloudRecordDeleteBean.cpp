/*
 * Takes update_time from the reply, overwriting the value held before.
 */
#include "CloudRecordDeleteBean.h"

#include "cloud/entity/BeanJson.h"

void CloudRecordDeleteBean::parse(QJsonObject result)
{
    update_time = BeanJson::int64(result, "update_time");
}
