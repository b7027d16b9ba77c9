#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QStringList>

// Texts returned by the text translation request. Parsing appends.
class TranslateBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QStringList translate_text_list;
};
