#pragma once

#include "core/options/ComboxBaseEntity.h"

// A caption transparency in percent.
class AlphaComboxEntity : public ComboxBaseEntity
{
public:
    AlphaComboxEntity() = default;
    explicit AlphaComboxEntity(int alpha);

    // "Transparency-<alpha>%", translated.
    QString labelText() const override;

    int alpha = 0;
};
