/*
 * A gesture map bean that is filled from a reply or built from a ready map, and compared by its
 * assignments.
 */
#pragma once

#include "HeadsetTouchMapBean.h"

#include <QMetaType>

// The earbuds' gesture assignments: [status][L][key][function]...
class HeadsetTouchSettingBean : public HeadsetTouchMapBean
{
public:
    HeadsetTouchSettingBean() = default;
    explicit HeadsetTouchSettingBean(const QMap<int, int> &touchMap);

    void decode(QByteArray payload) override;
    QString toString() override;

    bool operator==(const HeadsetTouchSettingBean &other) const { return m_touchMap == other.m_touchMap; }
    bool operator!=(const HeadsetTouchSettingBean &other) const { return !(*this == other); }
};
// Lets a QVariant hold the bean and allows its registration by name.
Q_DECLARE_METATYPE(HeadsetTouchSettingBean)
