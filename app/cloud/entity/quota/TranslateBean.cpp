/*
 * Appends the reply's translate_text_list to the texts of earlier parses.
 */
#include "TranslateBean.h"

#include "cloud/entity/BeanJson.h"

void TranslateBean::parse(QJsonObject result)
{
    translate_text_list.append(BeanJson::textList(result, "translate_text_list"));
}
