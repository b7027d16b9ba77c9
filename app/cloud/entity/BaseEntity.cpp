/*
 * Reads the shared reply fields; a missing or mistyped one becomes empty or 0.
 */
#include "BaseEntity.h"

#include "BeanJson.h"

void BaseEntity::readBaseFields(QJsonObject result)
{
    city = BeanJson::text(result, "city");
    street = BeanJson::text(result, "street");
    client_name = BeanJson::text(result, "client_name");
    login_time = BeanJson::int64(result, "login_time");
}
