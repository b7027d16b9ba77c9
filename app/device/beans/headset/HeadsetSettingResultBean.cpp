/*
 * Reads the status byte with which the earbuds answer a setting command.
 */
#include "HeadsetSettingResultBean.h"

#include "device/beans/AttrBytes.h"

QByteArray HeadsetSettingResultBean::encode()
{
    return QByteArray();
}

void HeadsetSettingResultBean::decode(QByteArray payload)
{
    // Kept as a signed number beside success, so 0xFF appears as -1 in the text.
    code = AttrBytes::s8(payload, 0);
    success = code == 0;
}

QString HeadsetSettingResultBean::toString()
{
    return QStringLiteral("HeadsetSettingResult {")
           + QStringLiteral(" success=%1 | code=%2 ").arg(success ? 1 : 0).arg(code) + QLatin1Char('}');
}
