/*
 * Keeps usage events as rows of t_op_code until the caller deletes them. loadAll returns the
 * signed-in user's events, and their ids can then be passed to remove, which filters by id alone
 * and not by user. Failures are logged and not returned, so an empty list from loadAll can also
 * mean a failed query.
 */
#include "store/db/OpCodeDAO.h"

#include "core/session/UserManager.h"
#include "core/log/LogLine.h"
#include "core/sql/SqlUtil.h"

#include <QStringList>
#include <QVariantList>

namespace {
const QString kOpCodeTable = QStringLiteral("t_op_code");
// Below SQLite's limit on bound values per statement.
constexpr int kIdsPerStatement = 500;
} // namespace

void OpCodeDAO::insert(const OpCodeEntity &event) const
{
    SqlUtil sql(connectionName);
    RowMap columns;
    event.toColumnMap(columns);
    sql.transaction();
    if (!sql.insert(kOpCodeTable, columns))
        DEBUG_LINE(QStringLiteral("insert") + sql.lastError());
    sql.commit();
}

QList<OpCodeEntity> OpCodeDAO::loadAll() const
{
    SqlUtil sql(connectionName);
    QList<RowMap> rows;
    if (!sql.select(kOpCodeTable, rows, QStringLiteral("where USERID = ?"), {UserManager::instance()->userId()}))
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
    if (!sql.remove(kOpCodeTable, QStringLiteral("where USERID = ?"), {UserManager::instance()->userId()}))
        DEBUG_LINE(sql.lastError());
}

void OpCodeDAO::remove(const QList<qint64> &ids) const
{
    if (ids.isEmpty())
        return;
    SqlUtil sql(connectionName);
    sql.transaction();
    // 1200 ids give three statements with 500, 500 and 200 marks; mid stops at the end of the
    // list, so the last chunk may be shorter.
    for (int first = 0; first < ids.size(); first += kIdsPerStatement) {
        const QList<qint64> chunk = ids.mid(first, kIdsPerStatement);
        QVariantList values;
        for (qint64 id : chunk)
            values.append(id);
        QStringList marks;
        for (int i = 0; i < chunk.size(); ++i)
            marks.append(QStringLiteral("?"));
        if (!sql.remove(kOpCodeTable, QStringLiteral("where ID in (%1)").arg(marks.join(QLatin1Char(','))), values)) {
            DEBUG_LINE(sql.lastError());
            // Undoes the earlier chunks as well, so either the deletes of all ids are committed or
            // none are.
            sql.rollback();
            return;
        }
    }
    sql.commit();
}
