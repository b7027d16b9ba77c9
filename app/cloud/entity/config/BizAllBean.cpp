/*
 * Reads the business settings reply: BizUserConfig takes the switches from the nested user_config
 * object, and each language list is rebuilt from its array.
 */
#include "BizAllBean.h"

#include "cloud/entity/BeanJson.h"

void BizAllBean::parse(QJsonObject result)
{
    user_config.parse(BeanJson::object(result, "user_config"));
    // appendItems adds to what the list holds, so without the clear a second parse would repeat
    // the languages.
    language_list.clear();
    BeanJson::appendItems(language_list, result, "language_list");
    trans_list.clear();
    BeanJson::appendItems(trans_list, result, "trans_list");
}

QString BizAllBean::toString() const
{
    return QStringLiteral("BizAllBean { auto_record=%1 auto_caption=%2 auto_distinguish=%3 real_transfer=%4 "
                          "show_address=%5 }")
        .arg(user_config.auto_record)
        .arg(user_config.auto_caption)
        .arg(user_config.auto_distinguish)
        .arg(user_config.real_transfer)
        .arg(user_config.show_address);
}
