/*
 * Walks a battery report whose chunks describe the left earbud, the right earbud, the case and a
 * byte of flags. There is no status byte, so the walk starts at 0. Fields whose chunk does not
 * arrive keep their values.
 */
#include "HeadsetPowerBean.h"

#include "HeadsetChunkReader.h"

namespace {
const int s_powerMetaType = qRegisterMetaType<HeadsetPowerBean>("HeadsetPowerBean");
}

QByteArray HeadsetPowerBean::encode()
{
    return QByteArray();
}

void HeadsetPowerBean::decode(QByteArray payload)
{
    HeadsetChunkReader chunks(payload, 0);
    while (chunks.next()) {
        const int v = chunks.valueU8(0);
        // The low seven bits are the level and the top bit is charging: 0xD0 is 80 and charging,
        // 0x50 is 80 and not charging.
        const int level = v & 0x7F;
        const bool charging = (v & 0x80) != 0;
        switch (chunks.type()) {
        case 1:
            // 0xFF is tested first because it would otherwise read as level 127 and charging.
            leftPower = v == 0xFF ? -1 : level;
            leftCharging = v != 0xFF && charging;
            break;
        case 2:
            rightPower = v == 0xFF ? -1 : level;
            rightCharging = v != 0xFF && charging;
            break;
        case 3:
            // For the case 0xFF gives 0 and not -1, so it looks the same as an empty case.
            boxPower = v == 0xFF ? 0 : level;
            boxCharging = v != 0xFF && charging;
            break;
        case 4:
            // Splits the byte into 3, 3 and 2 bits: 0xB6 gives 5, 5 and 2.
            flagsHigh = (v >> 5) & 0x07;
            flagsMid = (v >> 2) & 0x07;
            flagsLow = v & 0x03;
            break;
        default:
            break;
        }
    }
}

QString HeadsetPowerBean::toString()
{
    return QStringLiteral("device info: %1/%2/%3|%4/%5|%6/%7/%8")
        .arg(leftPower)
        .arg(rightPower)
        .arg(boxPower)
        .arg(leftCharging ? 1 : 0)
        .arg(rightCharging ? 1 : 0)
        .arg(flagsHigh)
        .arg(flagsMid)
        .arg(flagsLow);
}

bool HeadsetPowerBean::operator==(const HeadsetPowerBean &other) const
{
    return leftPower == other.leftPower && leftCharging == other.leftCharging
           && rightPower == other.rightPower && rightCharging == other.rightCharging
           && boxPower == other.boxPower && boxCharging == other.boxCharging
           && flagsHigh == other.flagsHigh && flagsMid == other.flagsMid && flagsLow == other.flagsLow;
}
