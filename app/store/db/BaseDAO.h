#pragma once

#include "store/entity/RowMap.h"

#include <QString>

// What every data-access value is made of: the connection it works on ("main" when
// empty) and whether it closes that connection after each operation.
class BaseDAO
{
public:
    BaseDAO() = default;
    BaseDAO(const QString &connectionName, bool closeAfterUse)
        : connectionName(connectionName), closeAfterUse(closeAfterUse)
    {
    }

    QString connectionName;
    bool closeAfterUse = false;
};
