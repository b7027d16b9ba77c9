/*
 * Walks the chunks of a noise-control report and stores the mode and the two default levels,
 * picked by chunk type. A field whose chunk does not arrive keeps its value.
 */
#include "HeadsetDenoiseModeBean.h"

#include "HeadsetChunkReader.h"
#include "device/beans/AttrBytes.h"
#include "device/equipment/EnumText.h"
#include "device/equipment/EquipmentNamespace.h"

namespace {
// Registers the type by name during static initialization, so that queued signals can carry it.
const int s_denoiseModeMetaType = qRegisterMetaType<HeadsetDenoiseModeBean>("HeadsetDenoiseModeBean");
}

HeadsetDenoiseModeBean::HeadsetDenoiseModeBean(bool isBack) : isBack(isBack) {}

QByteArray HeadsetDenoiseModeBean::encode()
{
    return QByteArray();
}

void HeadsetDenoiseModeBean::decode(QByteArray payload)
{
    // A nonzero status leaves the bean untouched. In a notification the first byte is a chunk
    // length and must not be tested as a status.
    if (!isBack && AttrBytes::u8(payload, 0) != 0)
        return;
    // The start index skips the status byte: the reply 00 02 01 03 and the notification 02 01 03
    // both set denoiseMode to 3.
    HeadsetChunkReader chunks(payload, isBack ? 0 : 1);
    while (chunks.next()) {
        switch (chunks.type()) {
        case 1:
            denoiseMode = chunks.value(0);
            break;
        case 2:
            denoiseDefault = chunks.value(0);
            break;
        case 3:
            transparentDefault = chunks.value(0);
            break;
        default:
            break;
        }
    }
}

QString HeadsetDenoiseModeBean::toString()
{
    using Mode = EquipmentNamespace::DenoiseMode;
    return QStringLiteral("HeadsetDenoiseMode {")
           + QStringLiteral(" denoiseMode=%1 | denoiseDefault=%2 | transparentDefault=%3 ")
                 .arg(enumToString<Mode>(denoiseMode), enumToString<Mode>(denoiseDefault),
                      enumToString<Mode>(transparentDefault))
           + QLatin1Char('}');
}

bool HeadsetDenoiseModeBean::operator==(const HeadsetDenoiseModeBean &other) const
{
    return denoiseMode == other.denoiseMode && denoiseDefault == other.denoiseDefault
           && transparentDefault == other.transparentDefault;
}
