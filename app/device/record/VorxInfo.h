#pragma once

#include <QString>

// The second device controller's record of the plugged-in dongle: its address, serial
// number and firmware version as the dongle answered them, and its microphone mute state.
// Empty texts mean not answered yet.
struct VorxInfo
{
    QString mac;
    QString sn;
    QString version;
    bool mute = false;
};

inline bool operator==(const VorxInfo &a, const VorxInfo &b)
{
    return a.mac == b.mac && a.sn == b.sn && a.version == b.version && a.mute == b.mute;
}

inline bool operator!=(const VorxInfo &a, const VorxInfo &b)
{
    return !(a == b);
}
