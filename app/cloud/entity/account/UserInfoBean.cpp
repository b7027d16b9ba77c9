/*
 * Reads logintype from the top level and the other fields from the nested userinfo object, then
 * formats them all as one line.
 */
#include "UserInfoBean.h"

#include "cloud/entity/BeanJson.h"

void UserInfoBean::parse(QJsonObject result)
{
    logintype = BeanJson::text(result, "logintype");
    const QJsonObject userinfo = BeanJson::object(result, "userinfo");
    email = BeanJson::text(userinfo, "email");
    area_code = BeanJson::text(userinfo, "area_code");
    headurl = BeanJson::text(userinfo, "headurl");
    name = BeanJson::text(userinfo, "name");
    nickname = BeanJson::text(userinfo, "nickname");
    sex = BeanJson::text(userinfo, "sex");
    caller = BeanJson::text(userinfo, "caller");
}

QString UserInfoBean::toString() const
{
    // The single arg call fills all places in one pass, so a name containing "%5" is not expanded
    // again.
    return QStringLiteral("UserInfoBean { email=%1 area_code=%2 headurl=%3 name=%4 nickname=%5 sex=%6 "
                          "caller=%7 logintype=%8 }")
        .arg(email, area_code, headurl, name, nickname, sex, caller, logintype);
}
