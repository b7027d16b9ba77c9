/*
 * Reads one device entry, replacing even the "0" default of headset_type. BindDeviceInfoListBean
 * afterwards sets mac to the entry's key.
 */
#include "BindDeviceInfoBean.h"

#include "cloud/entity/BeanJson.h"

void BindDeviceInfoBean::parse(QJsonObject result)
{
    headset_type = BeanJson::text(result, "headset_type");
    left_mac = BeanJson::text(result, "left_mac");
    left_sn = BeanJson::text(result, "left_sn");
    right_mac = BeanJson::text(result, "right_mac");
    right_sn = BeanJson::text(result, "right_sn");
    sn = BeanJson::text(result, "sn");
    mac = BeanJson::text(result, "mac");
}
