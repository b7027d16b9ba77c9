#pragma once

#include "core/options/ComboxBaseEntity.h"

// The earbuds' game mode: key "1" on, "0" off.
class GameModeEntity : public ComboxBaseEntity
{
public:
    GameModeEntity(const QString &name, const QString &key) : ComboxBaseEntity(name), key(key) {}

    QString labelText() const override { return QString(); }

    QString key;
};
