#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QMetaType>

// The answer to the application version query.
class VorxUpdateBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    // True when there is a version to offer.
    bool hasVersion() const { return !version.isEmpty(); }

    QString version;
    QString description; // release notes
    QString url; // the installer
};

Q_DECLARE_METATYPE(VorxUpdateBean)
