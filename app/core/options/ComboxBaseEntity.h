#pragma once

#include <QString>

// One choice of a drop-down list: the text the list shows plus the value of the
// concrete subclass. Lists own their entities and delete them through this base.
class ComboxBaseEntity
{
public:
    ComboxBaseEntity() = default;
    explicit ComboxBaseEntity(const QString &name) : name(name) {}
    virtual ~ComboxBaseEntity() = default;

    // A longer text of the choice, for places that show the current choice with its meaning.
    virtual QString labelText() const = 0;

    QString name;

protected:
    ComboxBaseEntity(const ComboxBaseEntity &) = default;
    ComboxBaseEntity &operator=(const ComboxBaseEntity &) = default;
};
