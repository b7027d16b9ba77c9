/*
 * Reads one language entry, its key and names from the top level and the two engine codes from the
 * nested config object.
 */
#include "LanguageListEntiy.h"

#include "cloud/entity/BeanJson.h"

void LanguageListEntiy::parse(QJsonObject result)
{
    key = BeanJson::text(result, "key");
    tc = BeanJson::text(result, "tc");
    zh = BeanJson::text(result, "zh");
    en = BeanJson::text(result, "en");
    ja = BeanJson::text(result, "ja");
    const QJsonObject config = BeanJson::object(result, "config");
    microsoft = BeanJson::text(config, "microsoft");
    lurmet = BeanJson::text(config, "lurmet");
}

QString LanguageListEntiy::toString() const
{
    // name is left out, so a display name set by a picker does not show here.
    return QStringLiteral("LanguageListEntiy { key=%1 tc=%2 zh=%3 en=%4 ja=%5 microsoft=%6 lurmet=%7 }")
        .arg(key, tc, zh, en, ja, microsoft, lurmet);
}
