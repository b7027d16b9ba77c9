#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QJsonValue>

// Whether new device firmware exists.
class VorxNewVersionBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    bool update = false; // from a number: not 0 is true
    QJsonValue box = QJsonValue(QJsonValue::Null); // the firmware information, unchanged
};
