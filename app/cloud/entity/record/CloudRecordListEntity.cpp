/*
 * Appends the recordings of one reply, so successive pages accumulate in data_list.
 */
#include "CloudRecordListEntity.h"

#include "cloud/entity/BeanJson.h"

void CloudRecordListEntity::parse(QJsonObject result)
{
    BeanJson::appendItems(data_list, result, "data_list");
}
