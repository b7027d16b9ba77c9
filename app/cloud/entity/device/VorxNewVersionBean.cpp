/*
 * Reads the update flag and keeps box as raw JSON.
 */
#include "VorxNewVersionBean.h"

#include "cloud/entity/BeanJson.h"

void VorxNewVersionBean::parse(QJsonObject result)
{
    update = BeanJson::flagFromNumber(result, "update");
    box = BeanJson::raw(result, "box");
}
