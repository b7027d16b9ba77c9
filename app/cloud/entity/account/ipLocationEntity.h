#pragma once

#include "cloud/entity/BaseEntity.h"

// Reply of the IP location request.
class ipLocationEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString continent;
    QString region; // in English
    QString regionCn; // in Chinese
    QString abb; // abbreviation of the region
    int code = 0;
};
