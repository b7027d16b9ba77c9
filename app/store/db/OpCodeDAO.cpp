#include "store/db/OpCodeDAO.h"

#include "core/session/UserManager.h"
#include "core/log/LogLine.h"
#include "core/sql/SqlUtil.h"

namespace {
const QString kTable = QStringLiteral("t_op_code");
}

void OpCodeDAO::insert(const OpCodeEntity &event) const
{
    SqlUtil sql(connectionName);
    RowMap columns;
    event.toColumnMap(columns);
    sql.transaction();
    if (!sql.insert(kTable, columns))
        DEBUG_LINE(QStringLiteral("insert") + sql.lastError());
    sql.commit();
}

QList<OpCodeEntity> OpCodeDAO::loadAll() const
{
    SqlUtil sql(connectionName);
    QList<RowMap> rows;
    if (!sql.select(kTable, rows, QStringLiteral("where USERID = ?"), {UserManager::instance()->userId()}))
        DEBUG_LINE(sql.lastError());
    QList<OpCodeEntity> events;
    for (const RowMap &row : rows) {
        OpCodeEntity e;
        e.fromRow(row);
        events.append(e);
    }
    return events;
}

void OpCodeDAO::removeAll() const
{
    SqlUtil sql(connectionName);
    if (!sql.remove(kTable, QStringLiteral("where USERID = ?"), {UserManager::instance()->userId()}))
        DEBUG_LINE(sql.lastError());
}
