#pragma once

#include "PromptInfo.h"

#include "cloud/entity/BaseEntity.h"

#include <QList>

// The prompt tones that can be played at the start of a recording. Parsing appends.
class PromptToneBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    QString toString() const;

    QList<PromptInfo> info_list;
};
