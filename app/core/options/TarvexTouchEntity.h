#pragma once

#include "core/options/ComboxBaseEntity.h"

#include <QtGlobal>

// A function a touch gesture of the earbuds can trigger; the value is kept in 16 bits
// as the earbuds carry it.
class TarvexTouchEntity : public ComboxBaseEntity
{
public:
    TarvexTouchEntity(int function, const QString &name)
        : ComboxBaseEntity(name), function(static_cast<qint16>(function))
    {
    }

    QString labelText() const override { return QString(); }

    qint16 function;
};
