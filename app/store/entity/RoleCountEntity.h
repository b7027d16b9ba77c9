#pragma once

#include "core/options/ComboxBaseEntity.h"

#include <QList>

// A choice of the speaker-count option: 0 means automatic, else the number of speakers.
class RoleCountEntity : public ComboxBaseEntity
{
public:
    RoleCountEntity(const QString &name, qint16 count);

    QString labelText() const override { return QString(); }

    // "Auto" (0), then "2" to "9"; the caller owns the entries.
    static QList<RoleCountEntity *> options();
    // The option whose count the text names, else a new "Auto" entry; the caller owns it.
    static RoleCountEntity *fromValue(const QString &value);

    qint16 count = 0;
};
