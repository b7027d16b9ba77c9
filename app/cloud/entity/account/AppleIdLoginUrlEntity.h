#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of the request that starts signing in with an Apple ID.
class AppleIdLoginUrlEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString url; // the sign-in page
    QString apple_login_key; // credential identifying this sign-in attempt
};
