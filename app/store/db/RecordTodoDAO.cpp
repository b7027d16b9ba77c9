/*
 * Stores a record's to-do list as flat rows and rebuilds a two-level tree from them: a row with an
 * empty PID is a top-level item, and any other row hangs under the item whose ID equals its PID.
 * Single items are addressed by the record's cloud id together with their own ID. A failed
 * statement is logged and the call carries on, except in removeWithSubItems and replaceByRecord,
 * which return the outcome to the caller.
 */
#include "store/db/RecordTodoDAO.h"

#include "core/log/LogLine.h"
#include "core/sql/SqlUtil.h"

#include <QHash>

namespace {

const QString kTodoTable = QStringLiteral("t_record_todo");

// Gives the same "1" and "0" that RecordTodoEntity::toColumnMap writes, so CHECKED looks alike
// after an insert and after an update.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QList<RecordTodoEntity> RecordTodoDAO::loadByRecord(const QString &recordRemoteId) const
{
    SqlUtil sql(connectionName);
    QList<RowMap> rows;
    if (!sql.select(kTodoTable, rows, QStringLiteral("where RECORDREMOTEID = ? order by SORT asc"), {recordRemoteId}))
        DEBUG_LINE(sql.lastError());
    QList<RecordTodoEntity> items;
    // Sub-items wait here until all rows are read, because a parent with a higher SORT comes after
    // its children in the result.
    QHash<QString, QList<RecordTodoEntity>> childrenByParent;
    for (const RowMap &row : rows) {
        RecordTodoEntity item;
        item.fromRow(row);
        if (item.PID.isEmpty())
            items.append(item);
        else
            childrenByParent[item.PID].append(item);
    }
    // The one order by SORT serves both levels, since rows are appended in result order. Rows A
    // (no PID), B and C (PID A) give one item A with children B and C; a row whose PID matches no
    // top-level item is left out of the result.
    for (RecordTodoEntity &item : items)
        item.children = childrenByParent.value(item.ID);
    return items;
}

void RecordTodoDAO::insertList(const QList<RecordTodoEntity> &items) const
{
    DEBUG_LINE(QStringLiteral("insert %1").arg(items.size()));
    SqlUtil sql(connectionName);
    sql.transaction();
    for (const RecordTodoEntity &item : items) {
        RowMap columns;
        item.toColumnMap(columns);
        // A failed insert is logged and does not end the loop, so the remaining items are still
        // tried before the commit.
        if (!sql.insert(kTodoTable, columns))
            DEBUG_LINE(QStringLiteral("insert") + sql.lastError());
    }
    sql.commit();
}

void RecordTodoDAO::updateChecked(const RecordTodoEntity &item, bool updateParent, bool parentChecked) const
{
    SqlUtil sql(connectionName);
    const RowMap checked{{QStringLiteral("CHECKED"), flag(item.CHECKED)}};
    QString condition = QStringLiteral("where RECORDREMOTEID = ? and ID = ?");
    QVariantList values{item.RECORDREMOTEID, item.ID};
    if (!item.PID.isEmpty()) {
        condition += QStringLiteral(" and PID = ?");
        values << item.PID;
    }
    if (!sql.update(kTodoTable, checked, condition, values))
        DEBUG_LINE(QStringLiteral("check err: ") + sql.lastError());

    // The item's own row is done; now the other level follows. Checking top-level item A also
    // checks the rows with PID A, while a sub-item touches its parent only on updateParent and
    // then writes parentChecked, not its own state.
    if (item.PID.isEmpty()) {
        if (!sql.update(kTodoTable, checked, QStringLiteral("where RECORDREMOTEID = ? and PID = ?"),
                        {item.RECORDREMOTEID, item.ID}))
            DEBUG_LINE(QStringLiteral("check err: ") + sql.lastError());
    } else if (updateParent) {
        if (!sql.update(kTodoTable, {{QStringLiteral("CHECKED"), flag(parentChecked)}},
                        QStringLiteral("where RECORDREMOTEID = ? and ID = ?"), {item.RECORDREMOTEID, item.PID}))
            DEBUG_LINE(QStringLiteral("check err: ") + sql.lastError());
    }
}

void RecordTodoDAO::updateText(const RecordTodoEntity &item) const
{
    SqlUtil sql(connectionName);
    if (!sql.update(kTodoTable, {{QStringLiteral("TEXT"), item.TEXT}},
                    QStringLiteral("where RECORDREMOTEID = ? and ID = ?"), {item.RECORDREMOTEID, item.ID}))
        DEBUG_LINE(QStringLiteral("check err: ") + sql.lastError());
}

void RecordTodoDAO::updateSort(const RecordTodoEntity &parent) const
{
    DEBUG_LINE(QStringLiteral("updateSort %1").arg(parent.children.size()));
    SqlUtil sql(connectionName);
    sql.transaction();
    for (const RecordTodoEntity &child : parent.children) {
        // The child's own record id and PID pick the row, not the parent's fields, so each child
        // must have them filled in.
        if (!sql.update(kTodoTable, {{QStringLiteral("SORT"), QString::number(child.SORT)}},
                        QStringLiteral("where RECORDREMOTEID = ? and ID = ? and PID = ?"),
                        {child.RECORDREMOTEID, child.ID, child.PID}))
            DEBUG_LINE(QStringLiteral("check err: ") + sql.lastError());
    }
    sql.commit();
}

void RecordTodoDAO::remove(const RecordTodoEntity &item) const
{
    SqlUtil sql(connectionName);
    if (!sql.remove(kTodoTable, QStringLiteral("where RECORDREMOTEID = ? and ID = ?"), {item.RECORDREMOTEID, item.ID}))
        DEBUG_LINE(sql.lastError());
}

bool RecordTodoDAO::removeWithSubItems(const RecordTodoEntity &item) const
{
    SqlUtil sql(connectionName);
    if (!sql.transaction()) {
        DEBUG_LINE(QStringLiteral("remove err: ") + sql.lastError());
        return false;
    }
    // Sub-items go first; if that delete fails, && skips the item's own delete.
    const bool removed =
        sql.remove(kTodoTable, QStringLiteral("where RECORDREMOTEID = ? and PID = ?"), {item.RECORDREMOTEID, item.ID})
        && sql.remove(kTodoTable, QStringLiteral("where RECORDREMOTEID = ? and ID = ?"), {item.RECORDREMOTEID, item.ID});
    // A failed commit takes the same path as a failed delete. The error is logged before the
    // rollback, so it belongs to the step that failed.
    if (!removed || !sql.commit()) {
        DEBUG_LINE(QStringLiteral("remove err: ") + sql.lastError());
        sql.rollback();
        return false;
    }
    return true;
}

void RecordTodoDAO::removeByRecord(const QString &recordRemoteId) const
{
    SqlUtil sql(connectionName);
    if (!sql.remove(kTodoTable, QStringLiteral("where RECORDREMOTEID = ?"), {recordRemoteId}))
        DEBUG_LINE(sql.lastError());
}

bool RecordTodoDAO::replaceByRecord(const QString &recordRemoteId, const QList<RecordTodoEntity> &rows) const
{
    QList<RowMap> columns;
    // Each map takes the item's own RECORDREMOTEID; nothing here sets it to recordRemoteId.
    for (const RecordTodoEntity &item : rows) {
        columns.append(RowMap());
        item.toColumnMap(columns.last());
    }
    return replaceRows(kTodoTable, QStringLiteral("RECORDREMOTEID"), recordRemoteId, columns);
}
