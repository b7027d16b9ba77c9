/*
 * Reads and writes the signed-in user's records in t_record, together with the sentences and
 * to-dos that belong to them. Each operation makes its own SqlUtil on the connection name and ends
 * in finish, which closes the connection if asked to. List reads share listCondition, which builds
 * the condition and its bound values side by side, so both must grow in the same order.
 * removeMatching and replaceDetail change several tables in one transaction and roll back on any
 * failure, while the list writes commit whatever succeeded.
 */
#include "store/db/RecordDAO.h"

#include "core/session/UserManager.h"
#include "core/log/LogLine.h"
#include "core/sql/SqlUtil.h"

namespace {

const QString kRecordTable = QStringLiteral("t_record");

QString currentUser()
{
    return UserManager::instance()->userId();
}

QList<RecordEntity> toEntities(const QList<RowMap> &rows)
{
    QList<RecordEntity> records;
    records.reserve(rows.size());
    // Filled in place: an entity is large and would be copied into the list.
    for (const RowMap &row : rows) {
        records.append(RecordEntity());
        records.last().fromRow(row);
    }
    return records;
}

} // namespace

// Each path out of an operation that made a SqlUtil has to come through here, early returns
// included, or a connection meant for one use stays open. Commit or rollback must come first, and
// sql is not used afterwards.
void RecordDAO::finish(SqlUtil &sql) const
{
    if (closeAfterUse)
        sql.closeSql();
}

bool RecordDAO::insert(RecordEntity record) const
{
    SqlUtil sql(connectionName);
    RowMap columns;
    record.toColumnMap(columns);
    const bool ok = sql.insert(kRecordTable, columns);
    finish(sql);
    return ok;
}

void RecordDAO::insertList(const QList<RecordEntity> &records) const
{
    SqlUtil sql(connectionName);
    sql.transaction();
    // One transaction spares a separate commit for each row. A row that fails is logged and the
    // others are still stored.
    for (const RecordEntity &record : records) {
        RowMap columns;
        record.toColumnMap(columns);
        if (!sql.insert(kRecordTable, columns))
            DEBUG_LINE(QStringLiteral("insert err: ") + sql.lastError());
    }
    sql.commit();
    finish(sql);
}

// Writes just the columns in the map and leaves the rest of the row alone, so a caller can change
// one field, as updateCategory does.
bool RecordDAO::update(const QString &recordId, const RowMap &columns) const
{
    const QString user = currentUser();
    SqlUtil sql(connectionName);
    const bool ok = sql.update(kRecordTable, columns, QStringLiteral("where ID = ? and USERID = ?"), {recordId, user});
    if (!ok)
        DEBUG_LINE(QStringLiteral("update err: ") + sql.lastError());
    finish(sql);
    return ok;
}

void RecordDAO::updateList(const QList<RecordEntity> &records) const
{
    const QString user = currentUser();
    SqlUtil sql(connectionName);
    sql.transaction();
    // Takes its columns from toSyncColumnMap, not from toColumnMap as the inserts do. The result
    // of a single update is not examined, so one failing row does not hold back the rest.
    for (const RecordEntity &record : records) {
        RowMap columns;
        record.toSyncColumnMap(columns);
        sql.update(kRecordTable, columns, QStringLiteral("where ID = ? and USERID = ?"), {record.ID, user});
    }
    sql.commit();
    finish(sql);
}

void RecordDAO::updateCategory(const QString &recordId, const QString &categoryId) const
{
    update(recordId, {{QStringLiteral("CATEGORYID"), categoryId}});
}

void RecordDAO::replaceCategory(const QString &oldCategoryId, const QString &newCategoryId) const
{
    const QString user = currentUser();
    SqlUtil sql(connectionName);
    // One statement moves all the user's records from the old category to the new one, those in
    // the recycle bin included, since no flag is tested.
    if (!sql.update(kRecordTable, {{QStringLiteral("CATEGORYID"), newCategoryId}},
                    QStringLiteral("where CATEGORYID = ? and USERID = ?"), {oldCategoryId, user}))
        DEBUG_LINE(QStringLiteral("update err: ") + sql.lastError());
    finish(sql);
}

// Deletes the row in t_record only; removeWithContent also takes the sentences and to-dos.
void RecordDAO::remove(const QString &recordId) const
{
    const QString user = currentUser();
    SqlUtil sql(connectionName);
    if (!sql.remove(kRecordTable, QStringLiteral("where ID = ? and USERID = ?"), {recordId, user}))
        DEBUG_LINE(QStringLiteral("del err: ") + sql.lastError());
    finish(sql);
}

bool RecordDAO::removeWithContent(const QString &recordId) const
{
    return removeMatching(QStringLiteral("ID = ? AND USERID = ?"), {recordId, currentUser()}, QStringLiteral("remove"));
}

bool RecordDAO::clearRecycleBin() const
{
    return removeMatching(QStringLiteral("RECYCLE_FLAG = 1 AND USERID = ?"), {currentUser()}, QStringLiteral("clear"));
}

// condition comes without "where" and must join its tests with AND, because the to-do statement
// appends a further AND to it and an OR would regroup the tests. Each of the three statements
// contains condition once, so the same values fit them all.
bool RecordDAO::removeMatching(const QString &condition, const QVariantList &values, const QString &what) const
{
    SqlUtil sql(connectionName);
    if (!sql.transaction()) {
        DEBUG_LINE(what + QStringLiteral(" transaction err: ") + sql.lastError());
        finish(sql);
        return false;
    }
    // Logs before the rollback, so that the error is still that of the failed step, and closes
    // only after it. It returns false so that a failing step can leave in one statement.
    const auto failed = [this, &sql, &what](const QString &step) {
        DEBUG_LINE(what + QLatin1Char(' ') + step + QStringLiteral(" err: ") + sql.lastError());
        sql.rollback();
        finish(sql);
        return false;
    };
    // For removeWithContent, matching("ID") gives "SELECT ID FROM t_record WHERE ID = ? AND USERID
    // = ?".
    const auto matching = [&condition](const char *column) {
        return QStringLiteral("SELECT %1 FROM t_record WHERE %2").arg(QLatin1String(column), condition);
    };
    // Sentences and to-dos are found through t_record, so they have to go before the records; once
    // those rows are deleted the subqueries would match nothing.
    if (!sql.exec(QStringLiteral("DELETE FROM t_sentence WHERE RECORDID IN (%1)").arg(matching("ID")), values))
        return failed(QStringLiteral("sentences"));
    // To-dos are keyed by the record's cloud id; records never uploaded have none.
    if (!sql.exec(QStringLiteral("DELETE FROM t_record_todo WHERE RECORDREMOTEID IN (%1 AND length(REMOTEID) > 0)")
                      .arg(matching("REMOTEID")),
                  values))
        return failed(QStringLiteral("todos"));
    if (!sql.remove(kRecordTable, QStringLiteral("where ") + condition, values))
        return failed(QStringLiteral("records"));
    if (!sql.commit())
        return failed(QStringLiteral("commit"));
    finish(sql);
    return true;
}

bool RecordDAO::replaceDetail(const QString &recordId, const RowMap &columns, const QList<SentenceEntity> &sentences,
                              const QString &remoteId, const QList<RecordTodoEntity> &todos) const
{
    const QString user = currentUser();
    SqlUtil sql(connectionName);
    if (!sql.transaction()) {
        DEBUG_LINE(QStringLiteral("detail transaction of %1 err: ").arg(recordId) + sql.lastError());
        finish(sql);
        return false;
    }
    // The rows are built up front, so the database steps below can be chained by ok: after the
    // first failure none of the later ones runs.
    QList<RowMap> sentenceRows;
    for (const SentenceEntity &item : sentences) {
        sentenceRows.append(RowMap());
        item.toColumnMap(sentenceRows.last());
    }
    QList<RowMap> todoRows;
    for (const RecordTodoEntity &item : todos) {
        todoRows.append(RowMap());
        item.toColumnMap(todoRows.last());
    }
    // The user's row must exist, or the sentences and to-dos would belong to no record.
    SqlUtil::Rows owned;
    // An UPDATE that matches no row is no error in SQL, so its success alone would not show that
    // the record exists and belongs to the user.
    bool ok = sql.queryExec(QStringLiteral("SELECT ID FROM t_record WHERE ID = ? AND USERID = ?"), owned,
                            {recordId, user})
              && !owned.isEmpty();
    ok = ok && sql.update(kRecordTable, columns, QStringLiteral("where ID = ? and USERID = ?"), {recordId, user});
    // replaceRowsIn joins the transaction opened above; SQLite does not nest transactions, so
    // replaceRows, which brings its own, would not fit here. An empty list leaves the record with
    // no sentences.
    ok = ok && replaceRowsIn(sql, QStringLiteral("t_sentence"), QStringLiteral("RECORDID"), recordId, sentenceRows);
    // A record without a cloud id has no to-dos to replace.
    if (!remoteId.isEmpty())
        ok = ok && replaceRowsIn(sql, QStringLiteral("t_record_todo"), QStringLiteral("RECORDREMOTEID"), remoteId,
                                 todoRows);
    if (ok && sql.commit()) {
        finish(sql);
        return true;
    }
    DEBUG_LINE(QStringLiteral("detail of %1 rolled back: ").arg(recordId) + sql.lastError());
    sql.rollback();
    finish(sql);
    return false;
}

RecordEntity RecordDAO::loadOne(const QString &column, const QString &value) const
{
    // A column name cannot be bound, so it goes into the text; the callers pass the fixed names ID
    // and REMOTEID. Neither flag is tested, so a record in the recycle bin is found too. Without a
    // match the caller gets a default RecordEntity.
    const QList<RecordEntity> records =
        select(QStringLiteral("where %1 = ? and USERID = ?").arg(column), {value, currentUser()});
    return records.isEmpty() ? RecordEntity() : records.first();
}

RecordEntity RecordDAO::load(const QString &recordId) const
{
    return loadOne(QStringLiteral("ID"), recordId);
}

RecordEntity RecordDAO::loadByRemoteId(const QString &remoteId) const
{
    return loadOne(QStringLiteral("REMOTEID"), remoteId);
}

QList<RecordEntity> RecordDAO::queryList(const QString &categoryId, const QString &keyword, bool inRecycleBin) const
{
    QVariantList values;
    const QString condition = listCondition(categoryId, keyword, inRecycleBin, values);
    // Equal times in the table's order, whichever way the store reads the rows.
    return select(condition + QStringLiteral(" order by CREATETIME desc, rowid asc"), values);
}

QList<RecordEntity> RecordDAO::queryList(const QString &categoryId, const QString &keyword, bool inRecycleBin,
                                         const std::function<bool(const RecordEntity &)> &keep) const
{
    QVariantList values;
    const QString condition = listCondition(categoryId, keyword, inRecycleBin, values);
    QList<RecordEntity> records;
    RowMap row;
    // Hands rows to keep one at a time, so rejected records are dropped at once and the full
    // result is never held in memory.
    const SqlUtil::RowReader reader = [&](const QStringList &names, const QString *texts) {
        // One map serves all rows: each row of the query has the same column names, so insert
        // overwrites every value of the row before.
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), texts[i]);
        RecordEntity record;
        record.fromRow(row);
        if (keep(record))
            records.append(record);
    };
    SqlUtil sql(connectionName);
    if (!sql.select(kRecordTable, reader, condition + QStringLiteral(" order by CREATETIME desc, rowid asc"), values))
        DEBUG_LINE(sql.lastError());
    finish(sql);
    return records;
}

QList<RecordEntity> RecordDAO::queryPage(const QString &categoryId, const QString &keyword, bool inRecycleBin,
                                         RecordListPosition &after, int limit) const
{
    // SQLite takes a negative LIMIT as no limit at all, so such a value must not reach the query.
    if (limit <= 0)
        return {};
    QVariantList values;
    QString condition = listCondition(categoryId, keyword, inRecycleBin, values);
    // The rows after the last one read, in the order of queryList, equal times included: a
    // page neither repeats nor skips a row when rows before it came or went meanwhile.
    if (after.rowId > 0) {
        // After a row with time 10:05 and rowid 7, a 10:05 row with rowid 9 follows and so does
        // any 10:04 row, but a 10:05 row with rowid 4 was already read. The first test is implied
        // by the bracket; it gives a plain range on CREATETIME that an index can serve.
        condition += QStringLiteral(" and CREATETIME <= ? and (CREATETIME < ? or rowid > ?)");
        values << after.createTime << after.createTime << after.rowId;
    }
    condition += QStringLiteral(" order by CREATETIME desc, rowid asc limit ?");
    values << limit;
    SqlUtil sql(connectionName);
    SqlUtil::Rows rows;
    // "*" does not bring the implicit rowid along, so it is selected by itself under a name the
    // position can be read from.
    if (!sql.queryExec(QStringLiteral("SELECT rowid AS LIST_ROWID, * FROM %1 %2").arg(kRecordTable, condition), rows,
                       values))
        DEBUG_LINE(sql.lastError());
    finish(sql);
    // An empty page leaves the position as it was, so a later call with it finds rows added behind
    // that point.
    if (!rows.isEmpty()) {
        after.createTime = rows.last().value(QStringLiteral("CREATETIME"));
        after.rowId = rows.last().value(QStringLiteral("LIST_ROWID")).toLongLong();
    }
    return toEntities(rows);
}

QString RecordDAO::listCondition(const QString &categoryId, const QString &keyword, bool inRecycleBin,
                                 QVariantList &values) const
{
    QString condition = QStringLiteral("where USERID = ? and DELETE_FLAG = 0 and RECYCLE_FLAG = ?");
    // Assigning drops whatever the caller had in values. The order here follows the question
    // marks, and callers such as queryPage may only append values for marks they add at the end.
    values = {currentUser(), inRecycleBin ? 1 : 0};
    // An empty category id means no category filter, so records of all categories are listed.
    if (!categoryId.isEmpty()) {
        condition += QStringLiteral(" and CATEGORYID = ?");
        values << categoryId;
    }
    if (!keyword.isEmpty()) {
        // The keyword is matched as typed: LIKE's wildcards and the escape character are escaped.
        QString literal = keyword;
        // The backslash goes first, or the ones added for % and _ would be doubled in turn. The
        // keyword 5%_a becomes 5\%\_a, and the pattern %5\%\_a% finds that text anywhere in a
        // field.
        literal.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('%'), QLatin1String("\\%"))
            .replace(QLatin1Char('_'), QLatin1String("\\_"));
        const QString pattern = QLatin1Char('%') + literal + QLatin1Char('%');
        // The outer brackets keep the OR tests together; without them a match in SUBTITLE would
        // bypass the user and flag tests, and conditions appended later would bind to the last
        // test only. A record also matches through the text or translation of one of its
        // sentences.
        condition += QStringLiteral(" and (TITLE like ? escape '\\' or SUBTITLE like ? escape '\\' or ADDRESS like ? "
                                    "escape '\\' or ID in (select RECORDID from t_sentence where CONTENT like ? "
                                    "escape '\\' or TRANSLATION like ? escape '\\'))");
        // One pattern for each of the five LIKE marks: title, subtitle, address, content and
        // translation.
        values << pattern << pattern << pattern << pattern << pattern;
    }
    return condition;
}

QList<RecordEntity> RecordDAO::loadNotUploaded() const
{
    // Recycled and deleted records are left out, so only listed records with an empty cloud id
    // come back, newest first.
    return select(QStringLiteral("where USERID = ? and DELETE_FLAG = 0 and RECYCLE_FLAG = 0 and length(REMOTEID) = 0 "
                                 "order by CREATETIME desc"),
                  {currentUser()});
}

QMap<QString, RecordEntity> RecordDAO::loadMap() const
{
    // Does not test RECYCLE_FLAG, so records in the recycle bin are in the map as well;
    // loadMapByRecycle picks one side.
    return selectMap(QStringLiteral("where USERID = ? and DELETE_FLAG = 0 order by CREATETIME desc"), {currentUser()});
}

QMap<QString, RecordEntity> RecordDAO::loadMapByRecycle(bool inRecycleBin) const
{
    return selectMap(QStringLiteral("where USERID = ? and DELETE_FLAG = 0 and RECYCLE_FLAG = ? "
                                    "order by CREATETIME desc"),
                     {currentUser(), inRecycleBin ? 1 : 0});
}

// Shared by the plain reads. The rows are copied out before finish, so building the entities needs
// no connection. A failed query is logged and not signalled to the caller.
QList<RecordEntity> RecordDAO::select(const QString &condition, const QVariantList &values) const
{
    SqlUtil sql(connectionName);
    QList<RowMap> rows;
    if (!sql.select(kRecordTable, rows, condition, values))
        DEBUG_LINE(sql.lastError());
    finish(sql);
    return toEntities(rows);
}

QMap<QString, RecordEntity> RecordDAO::selectMap(const QString &condition, const QVariantList &values) const
{
    QMap<QString, RecordEntity> map;
    // QMap keeps its keys sorted, so iterating goes by ID whatever order the condition asked for.
    // If two rows had the same ID, the one read later would stay.
    for (const RecordEntity &record : select(condition, values))
        map.insert(record.ID, record);
    return map;
}
