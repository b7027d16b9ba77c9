/*
 * Copies the five keys of an IP location reply into same-named fields, replacing their earlier
 * values.
 */
#include "ipLocationEntity.h"

#include "cloud/entity/BeanJson.h"

void ipLocationEntity::parse(QJsonObject result)
{
    continent = BeanJson::text(result, "continent");
    region = BeanJson::text(result, "region");
    regionCn = BeanJson::text(result, "regionCn");
    abb = BeanJson::text(result, "abb");
    code = BeanJson::int32(result, "code");
}
