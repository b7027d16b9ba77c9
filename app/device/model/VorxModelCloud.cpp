/*
 * Identifies the connected earbuds through the cloud and supplies the dongle's identity for
 * requests. A new earbud address leads from onConnectDevicePropertyIDChanged to httpQueryHeadset.
 * A matching entry in the answer goes to setConnectDeviceCache; other outcomes emit
 * vorxBindDeviceHeadsetQuery, which starts the local fallback. Answers come later, so the
 * callbacks check that the model still exists and that the same earbuds are connected before they
 * change anything.
 */
#include "device/model/VorxModel.h"

#include "cloud/entity/device/BindDeviceInfoListBean.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/equipment/EnumText.h"
#include "device/model/DeviceCloud.h"

#include <QPointer>

using E = EquipmentNamespace;

namespace {

using DeviceCloud::sameAddress;

// A look-up answer belongs to the earbuds it asked about only while they are still connected.
bool stillConnected(VorxModel *model, const QString &mac)
{
    // If A was looked up and B has connected since, the answer for A is dropped; otherwise B would
    // receive A's serial numbers and type.
    const QString connected = model->connectDevice()->mac();
    if (sameAddress(connected, mac))
        return true;
    LOG_LINE(QStringLiteral("earbud look-up of %1 dropped: connected earbuds are now \"%2\"").arg(mac, connected));
    return false;
}

QJsonObject dongleInfo(const QString &sn, const QString &mac, const QString &version)
{
    return QJsonObject{{QStringLiteral("sn"), sn},
                       {QStringLiteral("mac"), mac},
                       {QStringLiteral("type"), QStringLiteral("vorx")},
                       {QStringLiteral("firmware_ver"), version}};
}

} // namespace

QJsonObject VorxModel::httpInfo()
{
    // A connected dongle is described as far as it is known, even while its address or version is
    // still empty.
    if (!m_sn.isEmpty())
        return dongleInfo(m_sn, m_mac, m_version);
    // The last dongle seen, so that the cloud keeps its identity while it is unplugged.
    VorxSetting *settings = VorxSetting::instance();
    const QString sn = settings->getCommonValue(QLatin1String(SettingKeys::VorxLastSn));
    const QString mac = settings->getCommonValue(QLatin1String(SettingKeys::VorxLastMac));
    const QString version = settings->getCommonValue(QLatin1String(SettingKeys::VorxLastVersion));
    // Stored values are used only as a complete set; with one missing, the result is an empty
    // object.
    if (sn.isEmpty() || mac.isEmpty() || version.isEmpty())
        return QJsonObject();
    return dongleInfo(sn, mac, version);
}

void VorxModel::onConnectDevicePropertyIDChanged(int propertyID, QVariant oldValue, QVariant newValue)
{
    LOG_LINE(QStringLiteral("headset property %1 old=%2 new=%3")
                 .arg(enumToString<E::EquipmentPropertyID>(propertyID), oldValue.toString(), newValue.toString()));
    // Only an address change counts, and only with a status beyond PLUGIN, which keeps out changes
    // made while a new dongle is being reset.
    if (propertyID != E::MAC || m_status <= E::PLUGIN)
        return;
    const QString mac = newValue.toString();
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::HeadsetLastMac), mac);
    httpQueryHeadset(mac);
}

void VorxModel::httpQueryHeadset(QString mac)
{
    if (mac.isEmpty())
        return;
    LOG_LINE(QStringLiteral("earbud look-up %1").arg(mac));
    // Becomes null when the model is destroyed, so a late answer returns early instead of using a
    // dangling pointer.
    const QPointer<VorxModel> self(this);
    DeviceCloud::httpQueryHeadset(
        mac,
        [self, mac](QByteArray data) {
            if (!self)
                return;
            BindDeviceInfoListBean devices;
            ResponseResult result;
            // The parser fills the list through this pointer, so devices has to live as long as
            // result is used.
            result.bean = &devices;
            const bool ok = parseResponse(data, result);
            // Comes before the error check, so that an outdated refusal cannot change the status
            // of other earbuds.
            if (!stillConnected(self, mac))
                return;
            if (!ok) {
                LOG_LINE(QStringLiteral("earbud look-up of %1 refused: %2").arg(mac, result.error_code));
                // A refusal is passed on as a network error, since it does not show whether the
                // earbuds are known.
                emit self->vorxBindDeviceHeadsetQuery(mac, true);
                return;
            }
            if (devices.list.isEmpty()) {
                LOG_LINE(QStringLiteral("earbud look-up of %1: not known").arg(mac));
                emit self->vorxBindDeviceHeadsetQuery(mac, false);
                return;
            }
            // Iterates by copy because the address is overwritten below. The first entry with the
            // same address wins.
            for (BindDeviceInfoBean info : qAsConst(devices.list)) {
                if (!sameAddress(info.mac, mac))
                    continue;
                // Cached under the address the dongle reported, where the fallback looks.
                info.mac = mac;
                self->setConnectDeviceCache(info);
                return;
            }
            // Entries of other addresses only: found nothing, so the cache and the pair list decide.
            LOG_LINE(QStringLiteral("earbud look-up of %1: no entry for that address").arg(mac));
            emit self->vorxBindDeviceHeadsetQuery(mac, false);
        },
        [self, mac](QString error) {
            if (!self)
                return;
            LOG_LINE(QStringLiteral("earbud look-up of %1 failed: %2").arg(mac, error));
            if (!stillConnected(self, mac))
                return;
            // The request itself failed, so the fallback may end in SPP_NET_ERR but not in
            // SPP_NO_STOCK.
            emit self->vorxBindDeviceHeadsetQuery(mac, true);
        });
}
