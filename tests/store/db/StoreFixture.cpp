/*
 * Sets up, queries and discards the real database file for tests, with all SQL going over the
 * connection named "main". Version and user are kept in VorxSetting, not in the database, so
 * deleting the file does not reset them. A test can bracket its work with openFreshDatabase() and
 * closeDatabase(), which both delete the file through removeDatabase().
 */
#include "StoreFixture.h"

#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "core/sql/SqlUtil.h"
#include "store/db/Dbmanager.h"

#include <QFile>

namespace StoreFixture {

QString databaseFile()
{
    return SystemConfig::dbPath() + QStringLiteral("vorxdb.db");
}

void removeDatabase()
{
    // The connection has to close before its files are deleted; otherwise it would go on using the
    // deleted file.
    SqlUtil(QStringLiteral("main")).closeSql();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(databaseFile() + QLatin1String(suffix));
}

bool run(const QStringList &statements)
{
    SqlUtil sql(QStringLiteral("main"));
    // No transaction is opened here, so statements before a failing one may stay in effect.
    for (const QString &statement : statements) {
        if (!sql.exec(statement, {}))
            return false;
    }
    return true;
}

QList<RowMap> rows(const QString &statement)
{
    QList<RowMap> result;
    SqlUtil(QStringLiteral("main")).queryExec(statement, result, {});
    return result;
}

QSet<QString> schema()
{
    QSet<QString> columns;
    for (const char *table : {"t_record", "t_sentence", "t_record_category", "t_record_todo", "t_op_code"}) {
        // SQLite cannot bind a table name, hence the text substitution. A missing table yields no
        // rows and so adds no entries.
        for (const RowMap &c : rows(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)))) {
            columns.insert(QStringLiteral("%1.%2 %3 %4 %5 %6")
                               .arg(QLatin1String(table), c.value(QStringLiteral("name")),
                                    c.value(QStringLiteral("type")), c.value(QStringLiteral("notnull")),
                                    c.value(QStringLiteral("dflt_value")), c.value(QStringLiteral("pk"))));
        }
    }
    return columns;
}

void setStoredVersion(const QString &version)
{
    VorxSetting::instance()->setValue(QStringLiteral("db"), QStringLiteral("db_version"), version);
}

QString storedVersion()
{
    return VorxSetting::instance()->getValue(QStringLiteral("db"), QStringLiteral("db_version"), QStringLiteral("<none>"));
}

void signIn(const QString &userId)
{
    VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), userId);
}

std::unique_ptr<Dbmanager> openFreshDatabase()
{
    removeDatabase();
    std::unique_ptr<Dbmanager> db(new Dbmanager);
    if (!db->init())
        return nullptr;
    signIn(QStringLiteral("u1"));
    return db;
}

void closeDatabase(std::unique_ptr<Dbmanager> &db)
{
    // The manager goes first, while its database still exists.
    db.reset();
    removeDatabase();
}

} // namespace StoreFixture
