#pragma once

#include "device/beans/AttrBean.h"

#include <QMap>

// Base of the earbud replies that carry gesture-to-function assignments
// (TouchKeyType -> TouchFunctionType), ordered by gesture.
class HeadsetTouchMapBean : public AttrBean
{
public:
    QByteArray encode() override;

    QMap<int, int> touchMap() const { return m_touchMap; }

protected:
    HeadsetTouchMapBean() = default;
    explicit HeadsetTouchMapBean(const QMap<int, int> &touchMap) : m_touchMap(touchMap) {}

    // opening, then " keytype=.. | functype=.. " and a line feed per entry, then "}".
    QString describe(const QString &opening) const;

    QMap<int, int> m_touchMap;
};
