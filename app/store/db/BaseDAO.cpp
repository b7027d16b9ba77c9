/*
 * Swaps all rows of one key for a new list: replaceRows wraps the work in a transaction of its
 * own, while replaceRowsIn works on the connection it is given and leaves commit or rollback to
 * its caller.
 */
#include "store/db/BaseDAO.h"

#include "core/log/LogLine.h"
#include "core/sql/SqlUtil.h"

bool BaseDAO::replaceRows(const QString &table, const QString &keyColumn, const QString &key,
                          const QList<RowMap> &rows) const
{
    SqlUtil sql(connectionName);
    if (!sql.transaction()) {
        DEBUG_LINE(QStringLiteral("replace in %1: ").arg(table) + sql.lastError());
        return false;
    }
    if (replaceRowsIn(sql, table, keyColumn, key, rows) && sql.commit())
        return true;
    DEBUG_LINE(QStringLiteral("replace of %1 in %2 rolled back: ").arg(key, table) + sql.lastError());
    sql.rollback();
    return false;
}

bool BaseDAO::replaceRowsIn(SqlUtil &sql, const QString &table, const QString &keyColumn, const QString &key,
                            const QList<RowMap> &rows)
{
    // Column names are the program's own.
    bool ok = sql.remove(table, QStringLiteral("where %1 = ?").arg(keyColumn), {key});
    // Stops at the first failed insert; an empty list just deletes the key's rows and succeeds.
    for (int i = 0; ok && i < rows.size(); ++i)
        ok = sql.insert(table, rows[i]);
    return ok;
}
