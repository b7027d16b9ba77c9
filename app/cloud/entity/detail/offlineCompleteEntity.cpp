/*
 * Reads the job's status as text, without converting it to a number.
 */
#include "offlineCompleteEntity.h"

#include "cloud/entity/BeanJson.h"

void offlineCompleteEntity::parse(QJsonObject result)
{
    status = BeanJson::text(result, "status");
}
