#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of a verification-code check.
class UserCheckCodeEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString certificate; // credential, handed to the next request of the screen
};
