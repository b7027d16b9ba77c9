#pragma once

#include <QString>
#include <QStringList>

// The CREATE TABLE statements of the current schema, in creation order.
namespace DbSchema {

constexpr int kVersion = 9;

QString createRecordTable();
QString createSentenceTable();
QString createCategoryTable();
QString createTodoTable();
QString createOpCodeTable();
QStringList createAll();
// CREATE INDEX IF NOT EXISTS for the columns the data-access objects look rows up by.
QStringList createIndexes();

} // namespace DbSchema
