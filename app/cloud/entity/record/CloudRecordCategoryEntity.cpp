/*
 * Fills one category from its JSON object; create_time is read as a 64-bit number and then turned
 * into text.
 */
#include "CloudRecordCategoryEntity.h"

#include "cloud/entity/BeanJson.h"

void CloudRecordCategoryEntity::parse(QJsonObject result)
{
    category_id = BeanJson::text(result, "category_id");
    category_name = BeanJson::text(result, "category_name");
    create_time = QString::number(BeanJson::int64(result, "create_time"));
    category_count = BeanJson::int32(result, "category_count");
}
