/*
 * Turns a matching four-byte payload into the in-call triple-tap entries of the touch map, with
 * the same function for both sides.
 */
#include "HeadsetTouchTripleBean.h"

#include "device/beans/AttrBytes.h"
#include "device/equipment/EquipmentNamespace.h"

void HeadsetTouchTripleBean::decode(QByteArray payload)
{
    // A payload with another header leaves the map's earlier entries in place.
    if (AttrBytes::u8(payload, 0) != 0 || AttrBytes::u8(payload, 1) != 2 || AttrBytes::u8(payload, 2) != 1)
        return;
    const int function = AttrBytes::u8(payload, 3) == 1 ? EquipmentNamespace::TFT_OPEN_CLOSE_MIC
                                                        : EquipmentNamespace::TFT_CLOSE;
    m_touchMap.insert(EquipmentNamespace::KEY_TRIP_LEFT_INCALL, function);
    m_touchMap.insert(EquipmentNamespace::KEY_TRIP_RIGHT_INCALL, function);
}

QString HeadsetTouchTripleBean::toString()
{
    return describe(QStringLiteral("HeadsetTouchTripleBean {"));
}
