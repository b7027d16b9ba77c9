/*
 * Reads the certificate, left empty when missing or no string.
 */
#include "UserCheckCodeEntity.h"

#include "cloud/entity/BeanJson.h"

void UserCheckCodeEntity::parse(QJsonObject result)
{
    certificate = BeanJson::text(result, "certificate");
}
