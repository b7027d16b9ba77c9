/*
 * Converts the identity part of an earbud record to and from JSON, compares records, and looks up
 * the frame layout and ear type for a model code. Reading accepts two sets of member names,
 * writing uses one. The last stored record is found in two steps: one setting gives the address,
 * and that address gives the key of the JSON text.
 */
#include "device/record/ConnectDeviceCache.h"

#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/record/DeviceModelCodes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <tuple>

namespace {

// The text under key, else under the earbud model's name for the same member.
QString text(const QJsonObject &object, const char *key, const char *modelKey = nullptr)
{
    // toString() gives an empty text for a missing member and for one that is no string, so both
    // lead on to the second name: with only "left_mac" present, macL takes its text.
    const QString value = object.value(QLatin1String(key)).toString();
    if (!value.isEmpty() || !modelKey)
        return value;
    return object.value(QLatin1String(modelKey)).toString();
}

struct Layout
{
    // Refers to the constant instead of copying it, so the DeviceModelCodes strings must be
    // constructed before the first lookup.
    const QString &code;
    int frameType;
    int earType;
};

const Layout *layoutOf(const QString &code)
{
    using namespace DeviceModelCodes;
    // H25 gives layout 3 and ear type 1. H21 is listed with 0 and 0, the same answer as for an
    // unlisted code. Matching is exact, including case.
    static const Layout layouts[] = {
        {H21, 0, 0}, {H22, 2, 0}, {H23, 3, 0}, {H24, 4, 0}, {H25, 3, 1},
        {H26, 3, 1}, {H28, 3, 2}, {H41, 3, 1}, {J27, 3, 2}, {L44, 4, 0},
    };
    if (code.isEmpty())
        return nullptr;
    for (const Layout &layout : layouts) {
        if (layout.code == code)
            return &layout;
    }
    return nullptr;
}

} // namespace

ConnectDeviceCache ConnectDeviceCache::fromJson(const QString &json)
{
    ConnectDeviceCache record;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return record;
    const QJsonObject object = document.object();
    record.headsetType = text(object, "headsetType", "headset_type");
    record.macL = text(object, "macL", "left_mac");
    record.snL = text(object, "snL", "left_sn");
    record.macR = text(object, "macR", "right_mac");
    record.snR = text(object, "snR", "right_sn");
    record.mac = text(object, "mac");
    record.sn = text(object, "sn");
    return record;
}

QString ConnectDeviceCache::toJson() const
{
    const QJsonObject object{{QStringLiteral("headsetType"), headsetType},
                             {QStringLiteral("macL"), macL},
                             {QStringLiteral("snL"), snL},
                             {QStringLiteral("macR"), macR},
                             {QStringLiteral("snR"), snR},
                             {QStringLiteral("mac"), mac},
                             {QStringLiteral("sn"), sn}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void ConnectDeviceCache::clear()
{
    *this = ConnectDeviceCache();
}

int ConnectDeviceCache::headsetFrameType() const
{
    const Layout *layout = layoutOf(headsetType);
    return layout ? layout->frameType : 0;
}

int ConnectDeviceCache::headsetEarType() const
{
    const Layout *layout = layoutOf(headsetType);
    return layout ? layout->earType : 0;
}

ConnectDeviceCache ConnectDeviceCache::lastStored()
{
    VorxSetting *settings = VorxSetting::instance();
    const QString mac = settings->getCommonValue(QLatin1String(SettingKeys::HeadsetLastMac));
    if (mac.isEmpty())
        return ConnectDeviceCache();
    // The address in the result comes from the JSON member "mac", not from the key, so it is empty
    // if that member is missing.
    return fromJson(settings->getCommonValue(SettingKeys::headsetJsonKey(mac)));
}

bool operator==(const ConnectDeviceCache &a, const ConnectDeviceCache &b)
{
    const auto fields = [](const ConnectDeviceCache &r) {
        // Lists all 20 fields; a field added to the struct must be added here too, or changes to
        // it would go unnoticed.
        return std::tie(r.mac, r.leftPower, r.leftCharging, r.rightPower, r.rightCharging, r.boxPower,
                        r.boxCharging, r.flagsHigh, r.flagsMid, r.flagsLow, r.headsetType, r.macL, r.snL,
                        r.macR, r.snR, r.sn, r.leftVersion, r.rightVersion, r.boxVersion, r.mute);
    };
    return fields(a) == fields(b);
}
