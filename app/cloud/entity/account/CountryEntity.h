#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QJsonValue>

// Reply of the country list; the value goes to the sign-in screen unchanged.
class CountryEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QJsonValue countries = QJsonValue(QJsonValue::Null);
};
