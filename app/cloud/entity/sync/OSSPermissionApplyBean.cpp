/*
 * Fills the upload credential and its storage location from a reply, and registers the type with
 * Qt when the first object is constructed.
 */
#include "OSSPermissionApplyBean.h"

#include "cloud/entity/BeanJson.h"

OSSPermissionApplyBean::OSSPermissionApplyBean()
{
    // The function-local static runs the registration once, on the first construction, even if
    // several threads construct objects at the same time.
    static const int typeId = qRegisterMetaType<OSSPermissionApplyBean>("OSSPermissionApplyBean");
    Q_UNUSED(typeId)
}

void OSSPermissionApplyBean::parse(QJsonObject result)
{
    access_key_id = BeanJson::text(result, "access_key_id");
    access_key_secret = BeanJson::text(result, "access_key_secret");
    expiration = BeanJson::int64(result, "expiration");
    oss_bucket = BeanJson::text(result, "oss_bucket");
    oss_endpoint = BeanJson::text(result, "oss_endpoint");
    oss_object_key = BeanJson::text(result, "oss_object_key");
    security_token = BeanJson::text(result, "security_token");
    oss_id = BeanJson::text(result, "oss_id");
}
