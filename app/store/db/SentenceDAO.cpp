/*
 * Keeps the sentences of records in their table, reading rows straight into entities and writing
 * them as column maps. Both loads go through selectInto, so a failed select gives a log line and
 * an empty list or a default entity. save builds on load to choose between update and insert. The
 * role name updates run statements of their own, and updateRoleName first asks RecordDAO for the
 * type of the record.
 */
#include "store/db/SentenceDAO.h"

#include "core/log/LogLine.h"
#include "core/sql/SqlUtil.h"
#include "store/db/RecordDAO.h"

namespace {

const QString kSentenceTable = QStringLiteral("t_sentence");

// Select with the rows read into entities by column position, in place: an entity is
// large and would be copied into the list. On failure the list stays empty.
bool selectInto(SqlUtil &sql, QList<SentenceEntity> &sentences, const QString &condition, const QString &value)
{
    // The column order is the same for each row of one select, so the positions are looked up on
    // the first row only and then reused.
    SentenceEntity::ColumnPositions positions{};
    bool positioned = false;
    const SqlUtil::RowReader reader = [&](const QStringList &names, const QString *values) {
        if (!positioned) {
            positions = SentenceEntity::positionsIn(names);
            positioned = true;
        }
        sentences.append(SentenceEntity());
        sentences.last().fromValues(positions, values);
    };
    if (sql.select(kSentenceTable, reader, condition, {value}))
        return true;
    // Rows read before the failure are dropped, so callers see a full result or none.
    sentences.clear();
    return false;
}

} // namespace

void SentenceDAO::insertList(const QList<SentenceEntity> &sentences) const
{
    DEBUG_LINE(QStringLiteral("insert %1").arg(sentences.size()));
    SqlUtil sql(connectionName);
    sql.transaction();
    // Every sentence fills the same columns: the map keeps its entries and its order, and
    // each sentence overwrites their values.
    RowMap columns;
    for (const SentenceEntity &sentence : sentences) {
        sentence.toColumnMap(columns);
        if (!sql.insert(kSentenceTable, columns))
            DEBUG_LINE(QStringLiteral("insert") + sql.lastError());
    }
    sql.commit();
}

bool SentenceDAO::save(const SentenceEntity &sentence) const
{
    // A default entity comes back both when no row has this id and when the select failed; either
    // way the code goes on to the insert.
    const SentenceEntity stored = load(sentence.ID);
    if (!stored.ID.isEmpty()) {
        RowMap columns;
        sentence.toEditColumnMap(columns);
        return update(stored.ID, columns);
    }
    RowMap columns;
    sentence.toColumnMap(columns);
    return SqlUtil(connectionName).insert(kSentenceTable, columns);
}

bool SentenceDAO::update(const QString &id, const RowMap &columns) const
{
    // With no columns there is nothing to set, so no statement is run.
    if (columns.isEmpty())
        return false;
    return SqlUtil(connectionName).update(kSentenceTable, columns, QStringLiteral("where ID = ?"), {id});
}

void SentenceDAO::removeByRecord(const QString &recordId) const
{
    SqlUtil sql(connectionName);
    if (!sql.remove(kSentenceTable, QStringLiteral("where RECORDID = ?"), {recordId}))
        DEBUG_LINE(sql.lastError());
}

bool SentenceDAO::replaceByRecord(const QString &recordId, const QList<SentenceEntity> &sentences) const
{
    QList<RowMap> columns;
    // Unlike in insertList, each sentence needs a map of its own, because replaceRows gets them
    // all in one call.
    for (const SentenceEntity &item : sentences) {
        columns.append(RowMap());
        item.toColumnMap(columns.last());
    }
    return replaceRows(kSentenceTable, QStringLiteral("RECORDID"), recordId, columns);
}

bool SentenceDAO::removeBySentenceId(const QString &recordId, const QString &sentenceId) const
{
    return SqlUtil(connectionName)
        .remove(kSentenceTable, QStringLiteral("where RECORDID = ? and SENTENCEID = ?"), {recordId, sentenceId});
}

SentenceEntity SentenceDAO::load(const QString &id) const
{
    SqlUtil sql(connectionName);
    QList<SentenceEntity> sentences;
    if (!selectInto(sql, sentences, QStringLiteral("where ID = ?"), id))
        DEBUG_LINE(QStringLiteral("SentenceDAO::load error ") + sql.lastError());
    return sentences.isEmpty() ? SentenceEntity() : sentences.first();
}

QList<SentenceEntity> SentenceDAO::loadByRecord(const QString &recordId) const
{
    SqlUtil sql(connectionName);
    QList<SentenceEntity> sentences;
    // Multiplying by 1 makes the database compare numbers: "900" comes before "1000", while as
    // text "1000" would come first.
    if (!selectInto(sql, sentences, QStringLiteral("where RECORDID = ? order by STARTTIME * 1 asc"), recordId))
        DEBUG_LINE(sql.lastError());
    return sentences;
}

void SentenceDAO::updateSpeakerRoleName(const QString &recordId, const QString &roleName) const
{
    SqlUtil(connectionName)
        .exec(QStringLiteral("UPDATE t_sentence SET ROLENAME = ? WHERE RECORDID = ? AND SOURCE = 'speaker'"),
              {roleName, recordId});
}

void SentenceDAO::updateRoleName(const QString &recordId, const QString &roleId, const QString &roleName) const
{
    const RecordEntity record = RecordDAO(QStringLiteral("main"), false).load(recordId);
    QString statement = QStringLiteral("UPDATE t_sentence SET ROLENAME = ? WHERE RECORDID = ? AND ROLEID = ?");
    // For RECORDTYPE 0, which is also the default of an entity no row was read into, only speaker
    // sentences with this role id are renamed; for other types the source does not matter.
    if (record.RECORDTYPE == 0)
        statement += QStringLiteral(" AND SOURCE = 'speaker'");
    SqlUtil(connectionName).exec(statement, {roleName, recordId, roleId});
}
