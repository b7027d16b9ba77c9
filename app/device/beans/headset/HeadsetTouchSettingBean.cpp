/*
 * Fills the inherited gesture map from a reply in which the chunk type is the gesture and the
 * first value byte its function.
 */
#include "HeadsetTouchSettingBean.h"

#include "HeadsetChunkReader.h"
#include "device/beans/AttrBytes.h"

namespace {
const int s_touchSettingMetaType = qRegisterMetaType<HeadsetTouchSettingBean>("HeadsetTouchSettingBean");
}

HeadsetTouchSettingBean::HeadsetTouchSettingBean(const QMap<int, int> &touchMap) : HeadsetTouchMapBean(touchMap) {}

void HeadsetTouchSettingBean::decode(QByteArray payload)
{
    // A nonzero status leaves the map as it was.
    if (AttrBytes::u8(payload, 0) != 0)
        return;
    HeadsetChunkReader chunks(payload, 1);
    // Merges into the map: a repeated gesture takes the last function, and gestures not in the
    // payload stay.
    while (chunks.next())
        m_touchMap.insert(chunks.type(), chunks.value(0));
}

QString HeadsetTouchSettingBean::toString()
{
    return describe(QStringLiteral("HeadsetTouchSetting {"));
}
