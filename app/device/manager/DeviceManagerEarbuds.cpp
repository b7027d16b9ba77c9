/*
 * Follows the earbuds bound to the dongle: a new address starts a look-up of their identity, and a
 * link report starts a round of queries. The identity comes from the cloud reply or, when the
 * look-up fails or knows nothing, from the JSON stored after an earlier success. Failing both, the
 * names in the bound-device list only tell whether the earbuds are of the supported make. Replies
 * come later than the request, so they are checked against the address in m_connectDevice before
 * they change that record.
 */
#include "device/manager/DeviceManager.h"

#include "cloud/entity/device/BindDeviceInfoListBean.h"
#include "cloud/http/ResponseResult.h"
#include "core/log/LogLine.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/beans/dongle/VorxBindDeviceMacBean.h"
#include "device/beans/dongle/VorxBindDeviceSppBean.h"
#include "device/model/DeviceCloud.h"
#include "device/record/ConnectDeviceCache.h"

#include <QPointer>
#include <QTimer>

namespace {

const QString kProductWord = QStringLiteral("nerbo");
// The three delays all count from the link report, not from one another.
const int MuteDelayMs = 300;
const int SnDelayMs = 600;
const int VersionAgainDelayMs = 5000;

// Leaves the target's mac and versions alone; the target already carries the bound address.
void copyIdentity(const ConnectDeviceCache &from, ConnectDeviceCache *to)
{
    to->headsetType = from.headsetType;
    to->macL = from.macL;
    to->snL = from.snL;
    to->macR = from.macR;
    to->snR = from.snR;
    to->sn = from.sn;
}

} // namespace

void DeviceManager::onBindDeviceMac(AttrBean *bean)
{
    // A null bean or one of another class gives null here, and the report is ignored.
    auto *bound = dynamic_cast<VorxBindDeviceMacBean *>(bean);
    if (!bound)
        return;
    // While the link is up the reported address is not looked at; only the status and the link
    // signal are repeated.
    if (m_sppConnected) {
        m_status = 6;
        emit vorxBindDeviceSpp(true, m_sppError);
        LOG_LINE(QStringLiteral("connected, return"));
        return;
    }
    if (!bound->connected) {
        reset();
        dropEarbudRecord();
        // The empty address tells listeners that no earbuds are bound.
        emit vorxBindDeviceMac(QString());
        return;
    }
    ConnectDeviceCache *record = earbudRecord();
    // A repeated report keeps the identity already gathered and saves a second look-up.
    if (record->mac == bound->mac) {
        LOG_LINE(QStringLiteral("same mac, return"));
        return;
    }
    // Cleared first, so that the old earbuds' serials and versions do not stay under the new
    // address. The address must be set before the look-up, because stillBound compares the reply
    // with it.
    record->clear();
    record->mac = bound->mac;
    m_status = 6;
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::HeadsetLastMac), bound->mac);
    m_ownEarbudsFound = false;
    httpQueryHeadset(bound->mac);
}

void DeviceManager::onBindDeviceSpp(AttrBean *bean)
{
    auto *spp = dynamic_cast<VorxBindDeviceSppBean *>(bean);
    if (!spp)
        return;
    m_sppConnected = spp->connected;
    m_sppError = spp->error;
    // The error flag wins: a report with both flags set is passed on as a failure and starts no
    // queries.
    if (m_sppError) {
        DeviceCloud::httpHeadsetConnect(0);
    } else if (m_sppConnected) {
        VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::HeadsetSppSucc), QStringLiteral("1"));
        DeviceCloud::httpHeadsetConnect(1);
        getHeadsetVersion();
        // Each follow-up checks its condition when it fires, not now.
        QTimer::singleShot(MuteDelayMs, Qt::PreciseTimer, this, [this] {
            if (m_sppConnected)
                getHeadsetMute();
        });
        QTimer::singleShot(SnDelayMs, Qt::PreciseTimer, this, [this] { getHeadsetSn(); });
        // Asks again only if neither side has a version after five seconds; one known side is
        // enough to skip it.
        QTimer::singleShot(VersionAgainDelayMs, Qt::CoarseTimer, this, [this] {
            if (m_sppConnected && m_connectDevice && m_connectDevice->leftVersion.isEmpty()
                && m_connectDevice->rightVersion.isEmpty())
                getHeadsetVersion();
        });
    } else {
        reset();
        dropEarbudRecord();
    }
    emit vorxBindDeviceSpp(m_sppConnected, m_sppError);
}

bool DeviceManager::stillBound(const QString &mac) const
{
    // Without a record the answer is false too, so a late reply cannot bring dropped earbuds back.
    if (m_connectDevice && DeviceCloud::sameAddress(m_connectDevice->mac, mac))
        return true;
    LOG_LINE(QStringLiteral("earbud look-up of %1 dropped: bound earbuds are now \"%2\"")
                 .arg(mac, m_connectDevice ? m_connectDevice->mac : QString()));
    return false;
}

void DeviceManager::httpQueryHeadset(QString mac)
{
    LOG_LINE(QStringLiteral("earbud look-up %1").arg(mac));
    // The callbacks can outlive this object; the QPointer turns null when it is deleted, and they
    // then do nothing.
    const QPointer<DeviceManager> self(this);
    DeviceCloud::httpQueryHeadset(
        mac,
        [self, mac](QByteArray data) {
            if (self)
                self->onQueryReply(mac, data);
        },
        [self, mac](QString error) {
            if (!self)
                return;
            LOG_LINE(QStringLiteral("earbud look-up of %1 failed: %2").arg(mac, error));
            // Only a record with another address stops the fallback. With no record at all it
            // still runs, and onQueryHeadset copes with the null pointer.
            if (self->m_connectDevice && !self->stillBound(mac))
                return;
            emit self->vorxBindDeviceHeadsetQuery(mac);
        });
}

void DeviceManager::onQueryReply(const QString &mac, const QByteArray &data)
{
    if (!m_connectDevice) {
        emit vorxBindDeviceMac(mac);
        return;
    }
    BindDeviceInfoListBean devices;
    ResponseResult result;
    result.bean = &devices;
    const bool ok = parseResponse(data, result);
    // Checked before the outcome, so that even a refusal meant for earlier earbuds starts no
    // fallback.
    if (!stillBound(mac))
        return;
    if (!ok) {
        LOG_LINE(QStringLiteral("earbud look-up of %1 refused: %2").arg(mac, result.error_code));
        emit vorxBindDeviceHeadsetQuery(mac);
        return;
    }
    // An empty list leads to the stored identity, whereas a list with entries but no match is only
    // logged below.
    if (devices.list.isEmpty()) {
        LOG_LINE(QStringLiteral("earbud look-up of %1: not known").arg(mac));
        emit vorxBindDeviceHeadsetQuery(mac);
        return;
    }
    for (const BindDeviceInfoBean &info : qAsConst(devices.list)) {
        if (!DeviceCloud::sameAddress(info.mac, mac))
            continue;
        ConnectDeviceCache found;
        found.headsetType = info.headset_type;
        found.macL = info.left_mac;
        found.snL = info.left_sn;
        found.macR = info.right_mac;
        found.snR = info.right_sn;
        found.sn = info.sn;
        copyIdentity(found, m_connectDevice);
        // Has to follow copyIdentity, so that the stored JSON and the frame type sent next are
        // taken from the updated record. onQueryHeadset reads this entry back by address.
        VorxSetting::instance()->setCommonValue(SettingKeys::headsetJsonKey(m_connectDevice->mac),
                                                m_connectDevice->toJson());
        setBindDeviceType(m_connectDevice->headsetFrameType());
        return;
    }
    LOG_LINE(QStringLiteral("earbud look-up of %1 dropped: no entry for that address").arg(mac));
}

void DeviceManager::onQueryHeadset(QString mac)
{
    const QString stored = VorxSetting::instance()->getCommonValue(SettingKeys::headsetJsonKey(mac));
    if (!stored.isEmpty()) {
        LOG_LINE(stored);
        const ConnectDeviceCache cached = ConnectDeviceCache::fromJson(stored);
        LOG_LINE(QStringLiteral("cached %1, asked %2").arg(cached.mac, mac));
        // Stored text that yields an empty or different address is treated as if nothing were
        // stored.
        if (!cached.mac.isEmpty() && cached.mac == mac) {
            if (m_connectDevice)
                copyIdentity(cached, m_connectDevice);
            // If the record has gone meanwhile, frameType gives 0 and that is what is sent.
            setBindDeviceType(frameType());
            emit vorxBindDeviceMac(mac);
            return;
        }
    }
    LOG_LINE(QStringLiteral("no cached identity of %1").arg(mac));
    for (const VorxBindDeviceListBean *device : qAsConst(m_bindDeviceList)) {
        // Looks at each connected row, not just the one for mac, and the name test is
        // case-sensitive.
        if (device->connected && device->name.contains(kProductWord)) {
            LOG_LINE(QStringLiteral("own earbuds %1 %2").arg(device->mac, device->name));
            m_ownEarbudsFound = true;
            break;
        }
    }
    emit vorxBindDeviceMac(mac);
    // An earlier match still counts, since the flag is cleared when a new address arrives and not
    // here. Listeners get the address before the verdict.
    if (!m_ownEarbudsFound) {
        LOG_LINE(QStringLiteral("earbuds %1 are neither known nor our own").arg(mac));
        emit vorxBindDeviceNotSupport();
    }
}
