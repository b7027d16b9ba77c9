/*
 * Stores category lists in t_record_category and reads them back for the signed-in user.
 * insertList keeps whatever rows succeed, whereas replaceUserCategories is all or nothing and
 * reports the result. The two share categoryColumns, which lets the caller decide whose user id
 * goes into the row. The single-row update and remove need both the category id and the signed-in
 * user to match.
 */
#include "store/db/RecordCategoryDAO.h"

#include "core/session/UserManager.h"
#include "core/log/LogLine.h"
#include "core/sql/SqlUtil.h"

#include <algorithm>

namespace {

const QString kCategoryTable = QStringLiteral("t_record_category");

// The user id is a separate argument because insertList keeps each entity's own USERID, while
// replaceUserCategories files every row under the user it was given.
RowMap categoryColumns(const RecordCategoryEntity &c, const QString &userId)
{
    return RowMap{{QStringLiteral("CATEGORY_ID"), c.CATEGORY_ID},
                  {QStringLiteral("CATEGORY_NAME"), c.CATEGORY_NAME},
                  {QStringLiteral("CREATE_TIME"), c.CREATE_TIME},
                  {QStringLiteral("COUNT"), QString::number(c.COUNT)},
                  {QStringLiteral("USERID"), userId},
                  {QStringLiteral("SORT"), QString::number(c.SORT)}};
}

} // namespace

QList<RecordCategoryEntity> RecordCategoryDAO::loadAll() const
{
    SqlUtil sql(connectionName);
    QList<RowMap> rows;
    if (!sql.select(kCategoryTable, rows, QStringLiteral("where USERID = ? order by SORT desc"),
                    {UserManager::instance()->userId()}))
        DEBUG_LINE(sql.lastError());
    QList<RecordCategoryEntity> categories;
    for (const RowMap &row : rows) {
        RecordCategoryEntity c;
        c.CATEGORY_ID = row.value(QStringLiteral("CATEGORY_ID"));
        c.CATEGORY_NAME = row.value(QStringLiteral("CATEGORY_NAME"));
        c.CREATE_TIME = row.value(QStringLiteral("CREATE_TIME"));
        c.COUNT = row.value(QStringLiteral("COUNT")).toInt();
        c.USERID = row.value(QStringLiteral("USERID"));
        categories.append(c);
    }
    const auto all = std::find_if(categories.begin(), categories.end(),
                                  [](const RecordCategoryEntity &c) { return c.CATEGORY_ID.isEmpty(); });
    // Rotating moves the group to the front and keeps the others in SORT order: A, B, group, C
    // becomes group, A, B, C. A plain swap would give group, B, A, C.
    if (all != categories.end())
        std::rotate(categories.begin(), all, all + 1);
    return categories;
}

void RecordCategoryDAO::insertList(const QList<RecordCategoryEntity> &categories) const
{
    SqlUtil sql(connectionName);
    sql.transaction();
    for (const RecordCategoryEntity &c : categories) {
        // A row that fails is logged and skipped; the rows that went in are still committed.
        if (!sql.insert(kCategoryTable, categoryColumns(c, c.USERID)))
            DEBUG_LINE(QStringLiteral("insert") + sql.lastError());
    }
    sql.commit();
}

bool RecordCategoryDAO::replaceUserCategories(const QString &userId, const QList<RecordCategoryEntity> &categories) const
{
    SqlUtil sql(connectionName);
    if (!sql.transaction()) {
        DEBUG_LINE(QStringLiteral("replace categories of %1: ").arg(userId) + sql.lastError());
        return false;
    }
    // For two categories the condition is "where USERID = ? or CATEGORY_ID in (?,?)", with the
    // user id bound first and the two ids after it. The values must be added in the order of the
    // marks.
    QString condition = QStringLiteral("where USERID = ?");
    QVariantList values{userId};
    // An empty list adds no id test, so the call simply clears the user's rows.
    if (!categories.isEmpty()) {
        QStringList marks;
        for (const RecordCategoryEntity &c : categories) {
            marks << QStringLiteral("?");
            values << c.CATEGORY_ID;
        }
        condition += QStringLiteral(" or CATEGORY_ID in (%1)").arg(marks.join(QLatin1Char(',')));
    }
    // The delete has to come first, or the old rows with the same ids would stand in the way of
    // the inserts. The first failing insert ends the loop.
    bool ok = sql.remove(kCategoryTable, condition, values);
    for (int i = 0; ok && i < categories.size(); ++i)
        ok = sql.insert(kCategoryTable, categoryColumns(categories.at(i), userId));
    // A failed commit takes the same path as a failed statement and is rolled back.
    if (ok && sql.commit())
        return true;
    DEBUG_LINE(QStringLiteral("replace categories of %1 rolled back: ").arg(userId) + sql.lastError());
    sql.rollback();
    return false;
}

void RecordCategoryDAO::update(const RecordCategoryEntity &category) const
{
    SqlUtil sql(connectionName);
    // Only the name and count are written; SORT, CREATE_TIME and the ids keep their stored values.
    const RowMap columns{{QStringLiteral("CATEGORY_NAME"), category.CATEGORY_NAME},
                         {QStringLiteral("COUNT"), QString::number(category.COUNT)}};
    if (!sql.update(kCategoryTable, columns, QStringLiteral("where CATEGORY_ID = ? and USERID = ?"),
                    {category.CATEGORY_ID, UserManager::instance()->userId()}))
        DEBUG_LINE(QStringLiteral("update err: ") + sql.lastError());
}

void RecordCategoryDAO::remove(const QString &categoryId) const
{
    // Deletes the category row alone. Records filed under it keep their CATEGORYID until
    // RecordDAO::updateCategory or replaceCategory changes it.
    SqlUtil sql(connectionName);
    if (!sql.remove(kCategoryTable, QStringLiteral("where CATEGORY_ID = ? and USERID = ?"),
                    {categoryId, UserManager::instance()->userId()}))
        DEBUG_LINE(QStringLiteral("del err: ") + sql.lastError());
}

void RecordCategoryDAO::removeAll() const
{
    SqlUtil sql(connectionName);
    if (!sql.remove(kCategoryTable, QString(), {}))
        DEBUG_LINE(sql.lastError());
}
