/*
 * Appends the reply's categories, so a second parse extends data_list.
 */
#include "CloudRecordCategoryListBean.h"

#include "cloud/entity/BeanJson.h"

void CloudRecordCategoryListBean::parse(QJsonObject result)
{
    BeanJson::appendItems(data_list, result, "data_list");
}
