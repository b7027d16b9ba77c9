/*
 * Provides the empty request and the text form shared by the beans that carry gesture assignments.
 */
#include "HeadsetTouchMapBean.h"

#include "device/equipment/EnumText.h"
#include "device/equipment/EquipmentNamespace.h"

QByteArray HeadsetTouchMapBean::encode()
{
    return QByteArray();
}

QString HeadsetTouchMapBean::describe(const QString &opening) const
{
    QString text = opening;
    // QMap iterates in key order, so equal maps give the same text whatever order their entries
    // arrived in.
    for (auto it = m_touchMap.cbegin(); it != m_touchMap.cend(); ++it) {
        text += QStringLiteral(" keytype=%1 | functype=%2 ")
                    .arg(enumToString<EquipmentNamespace::TouchKeyType>(it.key()),
                         enumToString<EquipmentNamespace::TouchFunctionType>(it.value()));
        text += QLatin1Char('\n');
    }
    return text + QLatin1Char('}');
}
