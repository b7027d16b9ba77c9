/*
 * Reads the language catalogue from the nested transfer and trans objects and writes it back in
 * the same shape. Both directions leave the single languages to MoreLanguageInfo, so the list keys
 * here must stay the same in parse and toJson.
 */
#include "NewLanguageListEntiy.h"

#include "cloud/entity/BeanJson.h"

void NewLanguageListEntiy::parse(QJsonObject result)
{
    const QJsonObject transfer = BeanJson::object(result, "transfer");
    // The lists grow with each parse while beta is overwritten, so reading a second catalogue into
    // the same object puts its languages after the first one's.
    MoreLanguageInfo::appendFromJson(transferAllLanguages, transfer, "all_languages");
    MoreLanguageInfo::appendFromJson(transferSameLanguages, transfer, "same_languages");
    MoreLanguageInfo::appendFromJson(transferSuggestLanguages, transfer, "suggest_languages");

    const QJsonObject trans = BeanJson::object(result, "trans");
    MoreLanguageInfo::appendFromJson(transAllLanguages, trans, "all_languages");
    MoreLanguageInfo::appendFromJson(transSuggestLanguages, trans, "suggest_languages");

    beta = BeanJson::int32(result, "beta");

    const QJsonArray groupArray = BeanJson::array(result, "groups");
    for (const QJsonValue &group : groupArray) {
        // Elements that are not strings are dropped, so ["a", 1] adds only "a".
        if (group.isString())
            groups.append(group.toString());
    }
}

// An object read back from this result has no groups, since that key is missing from it.
QJsonObject NewLanguageListEntiy::toJson() const
{
    QJsonObject transfer;
    transfer.insert(QStringLiteral("all_languages"), MoreLanguageInfo::toJsonArray(transferAllLanguages));
    transfer.insert(QStringLiteral("same_languages"), MoreLanguageInfo::toJsonArray(transferSameLanguages));
    transfer.insert(QStringLiteral("suggest_languages"), MoreLanguageInfo::toJsonArray(transferSuggestLanguages));

    QJsonObject trans;
    trans.insert(QStringLiteral("all_languages"), MoreLanguageInfo::toJsonArray(transAllLanguages));
    trans.insert(QStringLiteral("suggest_languages"), MoreLanguageInfo::toJsonArray(transSuggestLanguages));

    QJsonObject catalogue;
    catalogue.insert(QStringLiteral("transfer"), transfer);
    catalogue.insert(QStringLiteral("trans"), trans);
    catalogue.insert(QStringLiteral("beta"), beta);
    return catalogue;
}
