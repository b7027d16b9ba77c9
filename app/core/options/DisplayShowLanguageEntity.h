#pragma once

#include "core/options/ComboxBaseEntity.h"

// An interface language; its position in the list is its language value.
class DisplayShowLanguageEntity : public ComboxBaseEntity
{
public:
    explicit DisplayShowLanguageEntity(const QString &name) : ComboxBaseEntity(name) {}

    QString labelText() const override { return QString(); }
};
