#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of the token renewal.
class TokenRenewalBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    // Shows the expiry only, never a token.
    QString toString() const;

    QString token; // credential
    qint64 expiresin = 0; // seconds the new token stays valid
    QString refreshtoken; // credential
};
