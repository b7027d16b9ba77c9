#pragma once

#include "store/entity/RowMap.h"

#include <QList>
#include <QString>

class SqlUtil;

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

protected:
    // In one transaction: deletes the table's rows whose keyColumn is key and inserts rows;
    // false, with nothing changed, when any statement failed.
    bool replaceRows(const QString &table, const QString &keyColumn, const QString &key,
                     const QList<RowMap> &rows) const;
    // The statements of replaceRows on a transaction the caller holds open; false at the
    // first failure, with the caller left to roll back.
    static bool replaceRowsIn(SqlUtil &sql, const QString &table, const QString &keyColumn, const QString &key,
                              const QList<RowMap> &rows);
};
