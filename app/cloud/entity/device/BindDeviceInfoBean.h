#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QMetaType>

// One headset or earbud pair as the cloud records it.
class BindDeviceInfoBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString mac;
    QString headset_type = QStringLiteral("0"); // only until parsed
    QString left_mac;
    QString left_sn;
    QString right_mac;
    QString right_sn;
    QString sn; // the device or its case
};

Q_DECLARE_METATYPE(BindDeviceInfoBean)
