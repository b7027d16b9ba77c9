#pragma once

#include "TransferGroup.h"

#include "cloud/entity/BaseEntity.h"

// The account's transcription package.
class TransferPackageBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    // True when no transcription time is left in the current group.
    bool transInsufficient() const;
    QString toString() const;

    TransferGroup current_group;
};
