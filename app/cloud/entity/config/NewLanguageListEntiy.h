#pragma once

#include "MoreLanguageInfo.h"

#include "cloud/entity/BaseEntity.h"

#include <QList>
#include <QStringList>

// The language catalogue. Parsing appends to every list.
class NewLanguageListEntiy final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    // The catalogue as the cache files keep it; groups are not written.
    QJsonObject toJson() const;

    QList<MoreLanguageInfo> transferAllLanguages;
    QList<MoreLanguageInfo> transferSameLanguages;
    QList<MoreLanguageInfo> transferSuggestLanguages;
    QList<MoreLanguageInfo> transAllLanguages;
    QList<MoreLanguageInfo> transSuggestLanguages;
    int beta = 0;
    QStringList groups;
};
