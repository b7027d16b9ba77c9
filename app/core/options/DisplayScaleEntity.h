/*
 * Pairs a caller-supplied list text with its scale factor, without deriving one from the other.
 */
#pragma once

#include "core/options/ComboxBaseEntity.h"

// A display scale factor (1.0 is 100 %).
class DisplayScaleEntity : public ComboxBaseEntity
{
public:
    DisplayScaleEntity(const QString &name, float scale) : ComboxBaseEntity(name), scale(scale) {}

    QString labelText() const override { return QString(); }

    float scale;
};
