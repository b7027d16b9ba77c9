#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QMetaType>

// One language of a recognition or translation list.
class LanguageListEntiy final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;
    QString toString() const;

    QString key; // the program's code for the language
    QString name; // display name, set by the language pickers; never parsed
    QString tc;
    QString zh;
    QString en;
    QString ja;
    QString microsoft; // code for the Microsoft engine
    QString lurmet; // code for the lurmet engine
};

Q_DECLARE_METATYPE(LanguageListEntiy)
