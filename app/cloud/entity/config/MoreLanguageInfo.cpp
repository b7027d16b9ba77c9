/*
 * Converts catalogue languages between JSON and objects, singly or as lists. fromJson and toJson
 * use the same five keys, so an entry written to a cache file can be read back, and the list
 * helpers apply them to each element in order.
 */
#include "MoreLanguageInfo.h"

#include "cloud/entity/BeanJson.h"

MoreLanguageInfo MoreLanguageInfo::fromJson(const QJsonObject &object)
{
    MoreLanguageInfo info;
    // Returning early keeps local as "Simple English" and name as "English"; reading the absent
    // keys would blank both.
    if (object.isEmpty())
        return info;
    info.en = BeanJson::text(object, "en");
    info.lang = BeanJson::text(object, "lang");
    info.local = BeanJson::text(object, "local");
    info.name = BeanJson::text(object, "name");
    info.p_lang = BeanJson::text(object, "p_lang");
    return info;
}

QJsonObject MoreLanguageInfo::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("en"), en);
    object.insert(QStringLiteral("lang"), lang);
    object.insert(QStringLiteral("local"), local);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("p_lang"), p_lang);
    return object;
}

QString MoreLanguageInfo::toString() const
{
    return QStringLiteral("MoreLanguageInfo { en=%1 lang=%2 local=%3 name=%4 p_lang=%5 }")
        .arg(en, lang, local, name, p_lang);
}

QJsonArray MoreLanguageInfo::toJsonArray(const QList<MoreLanguageInfo> &languages)
{
    QJsonArray array;
    for (const MoreLanguageInfo &info : languages)
        array.append(info.toJson());
    return array;
}

void MoreLanguageInfo::appendFromJson(QList<MoreLanguageInfo> &languages, const QJsonObject &group,
                                      const char *key)
{
    if (group.isEmpty())
        return;
    const QJsonArray elements = BeanJson::array(group, key);
    for (const QJsonValue &element : elements) {
        // From [{"lang":"ja"}, 5, {}] two entries are appended: the 5 is skipped, while {} is an
        // object and gives an entry with the defaults.
        if (element.isObject())
            languages.append(fromJson(element.toObject()));
    }
}

bool MoreLanguageInfo::operator==(const MoreLanguageInfo &other) const
{
    // All five fields count, so two entries with the same lang but different names are not equal.
    return en == other.en && lang == other.lang && local == other.local && name == other.name
           && p_lang == other.p_lang;
}
