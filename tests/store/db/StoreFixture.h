#pragma once

#include "store/entity/RowMap.h"

#include <QList>

#include <memory>
#include <QSet>
#include <QString>
#include <QStringList>

// Helpers for tests that need the real database file of the test data root.
class Dbmanager;

namespace StoreFixture {

QString databaseFile();
// Closes "main" and removes the database file with its WAL and SHM files.
void removeDatabase();
// Runs statements on "main"; false at the first failure.
bool run(const QStringList &statements);
QList<RowMap> rows(const QString &statement);
// "table.column type notnull default pk" for every column of the five tables.
QSet<QString> schema();
void setStoredVersion(const QString &version);
QString storedVersion();
void signIn(const QString &userId);
// A new database file with "u1" signed in; null when it could not be created.
std::unique_ptr<Dbmanager> openFreshDatabase();
// Closes the manager and removes its file again.
void closeDatabase(std::unique_ptr<Dbmanager> &db);

} // namespace StoreFixture
