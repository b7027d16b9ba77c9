/*
 * Turns an object keyed by address into a list of devices in sorted key order.
 */
#include "BindDeviceInfoListBean.h"

#include <algorithm>

void BindDeviceInfoListBean::parse(QJsonObject result)
{
    QStringList keys = result.keys();
    if (keys.isEmpty()) {
        hasDevices = false;
        return;
    }
    std::sort(keys.begin(), keys.end());
    for (const QString &key : qAsConst(keys)) {
        BindDeviceInfoBean device;
        device.parse(result.value(key).toObject());
        // Has to follow parse, which would otherwise overwrite mac.
        device.mac = key;
        list.append(device);
    }
    hasDevices = !list.isEmpty();
}
