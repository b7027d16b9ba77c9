/*
 * Turns a language key into a picture suffix by exact, case-sensitive comparison: "JA" gives
 * "_ja", "ja" an empty string. current asks the model anew on each call.
 */
#include "ui/device/DevicePictureSuffix.h"

#include "config/ConfigModel.h"

QString DevicePictureSuffix::current()
{
    return of(ConfigModel::instance()->appConfig().language);
}

QString DevicePictureSuffix::of(const QString &languageKey)
{
    if (languageKey == QLatin1String("EN"))
        return QStringLiteral("_en");
    if (languageKey == QLatin1String("JA"))
        return QStringLiteral("_ja");
    if (languageKey == QLatin1String("CN_CANTONESE"))
        return QStringLiteral("_cn_cantonese");
    return QString();
}
