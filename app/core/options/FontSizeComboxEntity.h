#pragma once

#include "core/options/ComboxBaseEntity.h"

// A caption font size in points.
class FontSizeComboxEntity : public ComboxBaseEntity
{
public:
    FontSizeComboxEntity() = default;
    explicit FontSizeComboxEntity(int size);

    // "Font-<size>", translated.
    QString labelText() const override;

    int size = 0;
};
