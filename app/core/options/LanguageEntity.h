#pragma once

#include "core/options/ComboxBaseEntity.h"

// A language, dialect or industry, by its code.
class LanguageEntity : public ComboxBaseEntity
{
public:
    LanguageEntity(const QString &name, const QString &key) : ComboxBaseEntity(name), key(key) {}

    QString labelText() const override { return QString(); }

    QString key;
};
