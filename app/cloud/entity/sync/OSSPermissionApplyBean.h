#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QMetaType>

// A temporary object-store credential and where one file is to be stored. Travels by
// value through queued connections and into pool tasks. The credential fields are
// never written to a log, a message or a file.
class OSSPermissionApplyBean final : public BaseEntity
{
public:
    // Registers the metatype, so the type is known before its first queued use.
    OSSPermissionApplyBean();
    OSSPermissionApplyBean(const OSSPermissionApplyBean &) = default;
    OSSPermissionApplyBean &operator=(const OSSPermissionApplyBean &) = default;
    ~OSSPermissionApplyBean() = default;

    void parse(QJsonObject result) override;

    QString access_key_id; // credential
    QString access_key_secret; // credential
    qint64 expiration = 0;
    QString oss_bucket;
    QString oss_endpoint;
    QString oss_object_key;
    QString security_token; // credential
    QString oss_id;
};

Q_DECLARE_METATYPE(OSSPermissionApplyBean)
