/*
 * Reads the version reply; an empty version makes hasVersion return false.
 */
#include "VorxUpdateBean.h"

#include "cloud/entity/BeanJson.h"

void VorxUpdateBean::parse(QJsonObject result)
{
    version = BeanJson::text(result, "version");
    description = BeanJson::text(result, "description");
    url = BeanJson::text(result, "url");
}
