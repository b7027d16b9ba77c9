#include "store/db/RecordCategoryDAO.h"

#include "core/session/UserManager.h"
#include "core/log/LogLine.h"
#include "core/sql/SqlUtil.h"

#include <algorithm>

namespace {
const QString kCategoryTable = QStringLiteral("t_record_category");
}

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
    if (all != categories.end())
        std::rotate(categories.begin(), all, all + 1);
    return categories;
}

void RecordCategoryDAO::insertList(const QList<RecordCategoryEntity> &categories) const
{
    SqlUtil sql(connectionName);
    sql.transaction();
    for (const RecordCategoryEntity &c : categories) {
        const RowMap columns{{QStringLiteral("CATEGORY_ID"), c.CATEGORY_ID},
                             {QStringLiteral("CATEGORY_NAME"), c.CATEGORY_NAME},
                             {QStringLiteral("CREATE_TIME"), c.CREATE_TIME},
                             {QStringLiteral("COUNT"), QString::number(c.COUNT)},
                             {QStringLiteral("USERID"), c.USERID},
                             {QStringLiteral("SORT"), QString::number(c.SORT)}};
        if (!sql.insert(kCategoryTable, columns))
            DEBUG_LINE(QStringLiteral("insert") + sql.lastError());
    }
    sql.commit();
}

void RecordCategoryDAO::update(const RecordCategoryEntity &category) const
{
    SqlUtil sql(connectionName);
    const RowMap columns{{QStringLiteral("CATEGORY_NAME"), category.CATEGORY_NAME},
                         {QStringLiteral("COUNT"), QString::number(category.COUNT)}};
    if (!sql.update(kCategoryTable, columns, QStringLiteral("where CATEGORY_ID = ? and USERID = ?"),
                    {category.CATEGORY_ID, UserManager::instance()->userId()}))
        DEBUG_LINE(QStringLiteral("update err: ") + sql.lastError());
}

void RecordCategoryDAO::remove(const QString &categoryId) const
{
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
