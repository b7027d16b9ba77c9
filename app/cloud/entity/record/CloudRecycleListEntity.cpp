/*
 * Appends one reply's deleted recordings, so successive pages accumulate in data_list.
 */
#include "CloudRecycleListEntity.h"

#include "cloud/entity/BeanJson.h"

void CloudRecycleListEntity::parse(QJsonObject result)
{
    BeanJson::appendItems(data_list, result, "data_list");
}
