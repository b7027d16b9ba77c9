/*
 * Copies the sign-in address and its key, each empty when missing.
 */
#include "AppleIdLoginUrlEntity.h"

#include "cloud/entity/BeanJson.h"

void AppleIdLoginUrlEntity::parse(QJsonObject result)
{
    url = BeanJson::text(result, "url");
    apple_login_key = BeanJson::text(result, "apple_login_key");
}
