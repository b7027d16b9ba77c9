/*
 * Keeps the country value unconverted, with null for a missing key.
 */
#include "CountryEntity.h"

#include "cloud/entity/BeanJson.h"

void CountryEntity::parse(QJsonObject result)
{
    countries = BeanJson::raw(result, "countries");
}
