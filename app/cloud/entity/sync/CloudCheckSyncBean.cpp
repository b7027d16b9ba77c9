/*
 * Takes sync_time from the reply, overwriting the value held before.
 */
#include "CloudCheckSyncBean.h"

#include "cloud/entity/BeanJson.h"

void CloudCheckSyncBean::parse(QJsonObject result)
{
    sync_time = BeanJson::int64(result, "sync_time");
}
