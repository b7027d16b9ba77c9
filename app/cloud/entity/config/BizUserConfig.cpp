/*
 * Reads the five switches as integers from the user_config object that BizAllBean hands over,
 * replacing the earlier values.
 */
#include "BizUserConfig.h"

#include "cloud/entity/BeanJson.h"

void BizUserConfig::parse(const QJsonObject &object)
{
    auto_record = BeanJson::int32(object, "auto_record");
    auto_caption = BeanJson::int32(object, "auto_caption");
    auto_distinguish = BeanJson::int32(object, "auto_distinguish");
    real_transfer = BeanJson::int32(object, "real_transfer");
    show_address = BeanJson::int32(object, "show_address");
}
