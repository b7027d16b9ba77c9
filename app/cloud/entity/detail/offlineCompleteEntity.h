#pragma once

#include "cloud/entity/BaseEntity.h"

// Completion status of an offline transcription job, as decimal text: 0 running, 1 done, 2 failed.
class offlineCompleteEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString status;
};
