#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of the account existence check.
class UserCheckEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    bool exist = false;
};
