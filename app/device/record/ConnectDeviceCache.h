#pragma once

#include <QString>

// The second device controller's record of the earbud set bound to the dongle: the set's
// address as the dongle reports it, its model code, the addresses and serial numbers of
// both earbuds and the case (the identity part, which has a JSON form), battery levels,
// firmware versions and the mute state. A plain value; the fresh record is all empty.
//
// The identity JSON is stored in the settings group "common" under the set's address
// followed by "json"; "headset_last_mac" names the last set.
struct ConnectDeviceCache
{
    QString mac;
    int leftPower = 0;
    bool leftCharging = false;
    int rightPower = 0;
    bool rightCharging = false;
    int boxPower = 0;
    bool boxCharging = false;
    int flagsHigh = 0;
    int flagsMid = 0;
    int flagsLow = 0;
    QString headsetType;
    QString macL;
    QString snL;
    QString macR;
    QString snR;
    QString sn;
    QString leftVersion;
    QString rightVersion;
    QString boxVersion;
    bool mute = false;

    // The identity part of a JSON object text, in this record's keys ("headsetType",
    // "macL", ...) or in the earbud model's ("headset_type", "left_mac", ...); a member
    // that is absent or no text reads as empty. Text that is no JSON object gives the
    // fresh record.
    static ConnectDeviceCache fromJson(const QString &text);
    // The identity part as one compact JSON object in this record's keys, empty texts included.
    QString toJson() const;
    void clear();

    // The relayed-frame layout of the model code: 2, 3 or 4, or 0 for codes without one.
    int headsetFrameType() const;
    // The ear type sent with equalizer reports: 1, 2, or 0.
    int headsetEarType() const;

    // The identity stored for the last bound earbuds ("headset_last_mac" and its "json"
    // entry), or the fresh record when none is stored.
    static ConnectDeviceCache lastStored();
};

bool operator==(const ConnectDeviceCache &a, const ConnectDeviceCache &b);
inline bool operator!=(const ConnectDeviceCache &a, const ConnectDeviceCache &b)
{
    return !(a == b);
}
