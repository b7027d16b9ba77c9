#pragma once

#include "device/beans/AttrBean.h"

#include <QMetaType>

// Firmware versions of both earbuds and the case. Sent with the mask of the parts to
// report ([02][01][mask]); the answer carries one chunk per part.
class HeadsetVersionBean : public AttrBean
{
public:
    HeadsetVersionBean() = default;
    explicit HeadsetVersionBean(int versionMask);

    QByteArray encode() override;
    void decode(QByteArray payload) override;
    QString toString() override;

    bool operator==(const HeadsetVersionBean &other) const;
    bool operator!=(const HeadsetVersionBean &other) const { return !(*this == other); }

    int versionMask = 0;
    QString leftVersion;
    QString rightVersion;
    QString boxVersion;
};
Q_DECLARE_METATYPE(HeadsetVersionBean)
