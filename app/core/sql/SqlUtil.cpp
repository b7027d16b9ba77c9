#include "SqlUtil.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QThread>
#include <QTime>

namespace {

const char *const kPragmas[] = {
    "PRAGMA journal_mode = WAL;",  "PRAGMA synchronous = NORMAL;",     "PRAGMA temp_store = MEMORY;",
    "PRAGMA cache_size = -2000;", "PRAGMA wal_autocheckpoint = 300;",
};

QString currentThreadIdText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

QString toText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.type()) {
    case QVariant::Date:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QVariant::Time:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QVariant::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        return value.toString();
    }
}

// Column-map values are always text: an unset (null) text is stored as the empty text,
// never as SQL NULL, so conditions such as USERID = '' and length(REMOTEID) = 0 match it.
QString withoutNul(const QString &value)
{
    QString text = value.isNull() ? QStringLiteral("") : value;
    text.remove(QChar(0));
    return text;
}

// Every bound value follows the same rule: an unset text compares as the empty text, so
// "where USERID = ?" with nobody signed in matches USERID '' on every statement path.
QVariant bindable(const QVariant &value)
{
    if (value.type() == QVariant::String && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

// Statements prepared on one connection, kept with its driver: they go when the
// connection is removed, and a connection is used by one thread only, so they need no
// lock. Keyed by the statement text and its number of bound values.
class PreparedStatements : public QObject
{
public:
    static constexpr int kLimit = 64;

    explicit PreparedStatements(QSqlDriver *driver) : QObject(driver)
    {
        setObjectName(QStringLiteral("nerbo_prepared_statements"));
    }

    static PreparedStatements *of(QSqlDriver *driver, bool create)
    {
        if (!driver)
            return nullptr;
        auto *found = driver->findChild<QObject *>(QStringLiteral("nerbo_prepared_statements"),
                                                   Qt::FindDirectChildrenOnly);
        if (!found && create)
            found = new PreparedStatements(driver);
        return static_cast<PreparedStatements *>(found);
    }

    QHash<QString, QSqlQuery> queries;
};

QString statementKey(const QString &sql, int valueCount)
{
    return sql + QChar(0) + QString::number(valueCount);
}

QString withCondition(const QString &statement, const QString &condition)
{
    return condition.isEmpty() ? statement : statement + QLatin1Char(' ') + condition;
}

} // namespace

SqlUtil::SqlUtil(const QString &connectionName)
    : m_dbPath(SystemConfig::dbPath() + QStringLiteral("vorxdb.db")),
      m_fileName(QStringLiteral("vorxdb.db")),
      m_connectionName(connectionName.isEmpty() ? QStringLiteral("main") : connectionName)
{
}

QSqlDatabase SqlUtil::database()
{
    if (!QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_dbPath);
    }
    return openSql();
}

QSqlDatabase SqlUtil::openSql()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen()) {
        DEBUG_LINE(QStringLiteral("opened ") + m_connectionName);
        return db;
    }

    LOG_LINE(QStringLiteral("openSql ") + m_connectionName);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READWRITE"));
    db.open();
    if (db.isValid()) {
        for (const char *pragma : kPragmas)
            QSqlQuery(db).exec(QLatin1String(pragma));
        DEBUG_LINE(db.lastError().text());
    }
    if (!db.isOpen()) {
        const QSqlError error = db.lastError();
        LOG_LINE(QStringLiteral("db open errtype=%1 desc=%2").arg(int(error.type())).arg(error.driverText()));
    }
    return db;
}

QSqlQuery SqlUtil::prepared(const QString &sql, int valueCount, bool &ok)
{
    QSqlDatabase db = database();
    PreparedStatements *cache = PreparedStatements::of(db.driver(), db.isOpen());
    const QString key = statementKey(sql, valueCount);
    if (cache) {
        const auto it = cache->queries.constFind(key);
        if (it != cache->queries.constEnd()) {
            ok = true;
            return it.value();
        }
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    ok = query.prepare(sql);
    if (ok && cache) {
        if (cache->queries.size() >= PreparedStatements::kLimit)
            cache->queries.clear();
        cache->queries.insert(key, query);
    }
    return query;
}

bool SqlUtil::run(const QString &sql, const QVariantList &values, Rows *rows)
{
    bool ok = false;
    QSqlQuery query = prepared(sql, values.size(), ok);
    LOG_LINE(sql);
    if (ok) {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, bindable(values.at(i)));
        ok = query.exec();
    }
    if (!ok) {
        errorSql(sql + QStringLiteral(" err=") + query.lastError().text());
        query.finish();
        return false;
    }
    if (rows) {
        const QSqlRecord record = query.record();
        const int columns = record.count();
        QStringList names;
        names.reserve(columns);
        for (int i = 0; i < columns; ++i)
            names.append(record.fieldName(i));
        while (query.next()) {
            Row row;
            row.reserve(columns);
            for (int i = 0; i < columns; ++i)
                row.insert(names.at(i), toText(query.value(i)));
            rows->append(row);
        }
    }
    // A reused statement must not hold its read snapshot or block a commit.
    query.finish();
    return true;
}

bool SqlUtil::exec(const QString &sql, const QVariantList &values)
{
    return run(sql, values, nullptr);
}

bool SqlUtil::queryExec(const QString &sql, Rows &rows, const QVariantList &values)
{
    rows.clear();
    return run(sql, values, &rows);
}

bool SqlUtil::insert(const QString &table, const Columns &columns)
{
    if (columns.isEmpty())
        return false;
    QStringList names;
    QStringList placeholders;
    QVariantList values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names.append(it.key());
        placeholders.append(QStringLiteral("?"));
        values.append(withoutNul(it.value()));
    }
    return exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                values);
}

bool SqlUtil::update(const QString &table, const Columns &columns, const QString &condition,
                     const QVariantList &conditionValues)
{
    QStringList assignments;
    QVariantList values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        assignments.append(it.key() + QStringLiteral(" = ?"));
        values.append(withoutNul(it.value()));
    }
    values.append(conditionValues);
    return exec(withCondition(QStringLiteral("UPDATE %1 SET %2").arg(table, assignments.join(QStringLiteral(", "))),
                              condition),
                values);
}

bool SqlUtil::remove(const QString &table, const QString &condition, const QVariantList &conditionValues)
{
    return exec(withCondition(QStringLiteral("DELETE FROM %1").arg(table), condition), conditionValues);
}

bool SqlUtil::select(const QString &table, Rows &rows, const QString &condition, const QVariantList &conditionValues)
{
    return queryExec(withCondition(QStringLiteral("SELECT * FROM %1").arg(table), condition), rows, conditionValues);
}

bool SqlUtil::transaction()
{
    LOG_LINE(QStringLiteral("transaction: ") + m_connectionName);
    return database().transaction();
}

bool SqlUtil::commit()
{
    LOG_LINE(QStringLiteral("commit: ") + m_connectionName);
    return database().commit();
}

bool SqlUtil::rollback()
{
    LOG_LINE(QStringLiteral("rollback: ") + m_connectionName);
    return database().rollback();
}

void SqlUtil::checkpoint()
{
    QSqlQuery(database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

bool SqlUtil::closeSql()
{
    LOG_LINE(QStringLiteral("closeSql ") + m_connectionName);
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        // Prepared statements go first, so nothing holds the connection while it closes.
        delete PreparedStatements::of(db.driver(), false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    return true;
}

QString SqlUtil::lastError() const
{
    return m_lastError;
}

void SqlUtil::errorSql(const QString &message)
{
    m_lastError = message + QStringLiteral(" threadid=") + currentThreadIdText();
    LOG_LINE(m_lastError);
}

int SqlUtil::createDBFile(const QString &path)
{
    if (QFile::exists(path))
        return 0;
    QFile file(path);
    const bool created = file.open(QIODevice::WriteOnly);
    file.close();
    LOG_LINE(QStringLiteral("db create filepath=%1").arg(path));
    return created ? 1 : -1;
}
