/*
 * Reads one prompt tone, with its names, number and audio address, and prints it.
 */
#include "PromptInfo.h"

#include "cloud/entity/BeanJson.h"

void PromptInfo::parse(const QJsonObject &object)
{
    cn_name = BeanJson::text(object, "cn_name");
    en_name = BeanJson::text(object, "en_name");
    ja_name = BeanJson::text(object, "ja_name");
    prompt_id = BeanJson::int32(object, "prompt_id");
    tc_name = BeanJson::text(object, "tc_name");
    url = BeanJson::text(object, "url");
}

QString PromptInfo::toString() const
{
    // A single arg call keeps an escape such as %2F in an earlier value from being taken for
    // marker %2.
    return QStringLiteral("PromptInfo { cn_name=%1 en_name=%2 ja_name=%3 prompt_id=%4 tc_name=%5 url=%6 }")
        .arg(cn_name, en_name, ja_name, QString::number(prompt_id), tc_name, url);
}
