/*
 * Only a JSON true counts as existing; 1 does not.
 */
#include "UserCheckEntity.h"

#include "cloud/entity/BeanJson.h"

void UserCheckEntity::parse(QJsonObject result)
{
    exist = BeanJson::flag(result, "exist");
}
