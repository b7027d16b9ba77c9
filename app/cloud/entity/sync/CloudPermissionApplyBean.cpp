/*
 * Takes the granted file_path and oss_id from the reply, overwriting both.
 */
#include "CloudPermissionApplyBean.h"

#include "cloud/entity/BeanJson.h"

void CloudPermissionApplyBean::parse(QJsonObject result)
{
    file_path = BeanJson::text(result, "file_path");
    oss_id = BeanJson::text(result, "oss_id");
}
