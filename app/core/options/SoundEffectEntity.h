#pragma once

#include "core/options/ComboxBaseEntity.h"

// An equalizer preset of the earbuds, by the code the earbuds use.
class SoundEffectEntity : public ComboxBaseEntity
{
public:
    SoundEffectEntity(int value, const QString &name, const QString &description)
        : ComboxBaseEntity(name), value(value), description(description)
    {
    }

    QString labelText() const override { return QString(); }

    int value;
    QString description;
};
