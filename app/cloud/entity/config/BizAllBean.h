#pragma once

#include "BizUserConfig.h"
#include "LanguageListEntiy.h"

#include "cloud/entity/BaseEntity.h"

#include <QList>

// Reply of the business settings request. Parsing replaces both language lists.
class BizAllBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    // The five switches.
    QString toString() const;

    BizUserConfig user_config;
    QList<LanguageListEntiy> language_list; // recognition
    QList<LanguageListEntiy> trans_list; // translation
};
