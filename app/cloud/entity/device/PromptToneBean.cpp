/*
 * Appends the reply's prompt tones to info_list and prints them one per line through PromptInfo.
 */
#include "PromptToneBean.h"

#include "cloud/entity/BeanJson.h"

void PromptToneBean::parse(QJsonObject result)
{
    BeanJson::appendItems(info_list, result, "info_list");
}

QString PromptToneBean::toString() const
{
    QString entries;
    for (const PromptInfo &info : info_list)
        entries += info.toString() + QLatin1Char('\n');
    return QStringLiteral("PromptToneBean { %1 }").arg(entries);
}
