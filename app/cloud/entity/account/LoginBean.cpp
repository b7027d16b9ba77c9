/*
 * Reads the session fields from the top level of the reply and the personal ones from its nested
 * userinfo object.
 */
#include "LoginBean.h"

#include "cloud/entity/BeanJson.h"

void LoginBean::parse(QJsonObject result)
{
    // Tells a reply without keys from one whose fields merely read as empty.
    empty = result.isEmpty();
    logintype = BeanJson::text(result, "logintype");
    refreshtoken = BeanJson::text(result, "refreshtoken");
    refreshtoken_expire = BeanJson::int64(result, "refreshtoken_expire");
    register_ = BeanJson::flag(result, "register");
    token = BeanJson::text(result, "token");
    token_expire = BeanJson::int64(result, "token_expire");
    userid = BeanJson::text(result, "userid");
    domain = BeanJson::text(result, "domain");
    ws_domain = BeanJson::text(result, "ws_domain");

    // Without a userinfo object, the four fields below become empty.
    const QJsonObject userinfo = BeanJson::object(result, "userinfo");
    caller = BeanJson::text(userinfo, "caller");
    name = BeanJson::text(userinfo, "name");
    area_code = BeanJson::text(userinfo, "area_code");
    tag = BeanJson::text(userinfo, "tag");
}
