#include "SqlUtil.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QStringList>
#include <QThread>
#include <QTime>
#include <QVarLengthArray>
#include <QVector>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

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
// Writes the UTF-8 form of the text without its NUL characters into out from at, growing
// out when it must; returns where it ends. ASCII is copied in place.
int writeBindText(QByteArray &out, int at, const QString &text)
{
    const int size = text.size();
    const ushort *__restrict chars = text.utf16();
    // One pass without early exits, which the compiler turns into vector code.
    unsigned other = 0;
    for (int i = 0; i < size; ++i)
        other |= unsigned(ushort(chars[i] - 1) >= 0x7f);
    if (other) {
        QString kept = text;
        kept.remove(QChar(0));
        const QByteArray utf8 = kept.toUtf8();
        if (out.size() < at + utf8.size())
            out.resize(at + utf8.size());
        std::memcpy(out.data() + at, utf8.constData(), size_t(utf8.size()));
        return at + utf8.size();
    }
    if (out.size() < at + size)
        out.resize(at + size);
    char *__restrict p = out.data() + at;
    for (int i = 0; i < size; ++i)
        p[i] = char(chars[i]);
    return at + size;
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
// lock. Keyed by the statement text; every run binds all of its values afresh.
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

    // The insert statement built last for this table and these columns in this order;
    // a null text when it was built for others.
    QString insertFor(const QString &table, const SqlUtil::Columns &columns) const
    {
        if (!sameText(m_insertTable, table) || m_insertColumns.size() != columns.size())
            return QString();
        int i = 0;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it, ++i) {
            if (!sameText(m_insertColumns.at(i), it.key()))
                return QString();
        }
        return m_insertSql;
    }
    void keepInsert(const QString &table, const SqlUtil::Columns &columns, const QString &sql)
    {
        m_insertTable = table;
        m_insertColumns.resize(0);
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            m_insertColumns.append(it.key());
        m_insertSql = sql;
    }

    QHash<QString, QSqlQuery> queries;
    QByteArray scratch; // the bound texts of the statement running, its room kept

private:
    // Names a caller fills from one place share their text: compared by address first.
    static bool sameText(const QString &a, const QString &b)
    {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    }

    QString m_insertTable;
    QVector<QString> m_insertColumns;
    QString m_insertSql;
};

// A statement text written into room allotted once; the parts are copied in place.
class StatementText
{
public:
    explicit StatementText(int room) : m_text(room, Qt::Uninitialized), m_at(m_text.data()) {}

    StatementText &operator<<(QLatin1String part)
    {
        for (int i = 0; i < part.size(); ++i)
            m_at[i] = QLatin1Char(part.data()[i]);
        m_at += part.size();
        return *this;
    }
    StatementText &operator<<(const QString &part)
    {
        std::copy(part.constData(), part.constData() + part.size(), m_at);
        m_at += part.size();
        return *this;
    }

    QString text()
    {
        m_text.resize(int(m_at - m_text.constData()));
        return m_text;
    }

private:
    QString m_text;
    QChar *m_at;
};

QString withCondition(const QString &statement, const QString &condition)
{
    return condition.isEmpty() ? statement : statement + QLatin1Char(' ') + condition;
}

// The SQLite statement behind a prepared query; null once the driver finalised it.
sqlite3_stmt *statementOf(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

// The error text Qt's SQLite driver gives: the database's message, then what failed.
QString sqliteError(sqlite3_stmt *stmt, const char *what)
{
    return QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))) + QLatin1Char(' ')
           + QCoreApplication::translate("QSQLiteResult", what);
}

// Binds like Qt's SQLite driver: numbers as numbers, texts as text, a null as NULL.
int bindValue(sqlite3_stmt *stmt, int index, const QVariant &value, QByteArray &keep)
{
    if (value.isNull() && value.type() != QVariant::String)
        return sqlite3_bind_null(stmt, index);
    switch (value.type()) {
    case QVariant::Int:
    case QVariant::UInt:
    case QVariant::LongLong:
    case QVariant::Bool:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QVariant::ULongLong:
        return sqlite3_bind_int64(stmt, index, qint64(value.toULongLong()));
    case QVariant::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QVariant::ByteArray:
        keep = value.toByteArray();
        return sqlite3_bind_blob(stmt, index, keep.constData(), keep.size(), SQLITE_STATIC);
    default:
        keep = value.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, keep.constData(), keep.size(), SQLITE_STATIC);
    }
}

// True when the UTF-8 bytes spell exactly this text, checked for ASCII only (anything
// else counts as different).
bool sameAscii(const QString &text, const char *bytes, int size)
{
    if (text.size() != size)
        return false;
    const ushort *chars = text.utf16();
    for (int i = 0; i < size; ++i) {
        const uchar b = uchar(bytes[i]);
        if (b >= 0x80 || chars[i] != b)
            return false;
    }
    return true;
}

// Column values as Qt's SQLite driver reads them, converted to text as select results
// are. A value equal to the one above it in the same column shares its text, so the
// values a record's rows repeat (record id, session, languages) are converted once.
class ColumnReader
{
public:
    explicit ColumnReader(int columns) : m_last(columns), m_have(columns, false) {}

    QString read(sqlite3_stmt *stmt, int column)
    {
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return QString();
        case SQLITE_FLOAT:
            return toText(QVariant(sqlite3_column_double(stmt, column)));
        case SQLITE_INTEGER: {
            char digits[24];
            const int size = std::snprintf(digits, sizeof digits, "%lld", sqlite3_column_int64(stmt, column));
            return shared(column, digits, size);
        }
        default:
            return shared(column, reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                          sqlite3_column_bytes(stmt, column));
        }
    }

private:
    QString shared(int column, const char *bytes, int size)
    {
        if (m_have[column] && sameAscii(m_last[column], bytes, size))
            return m_last[column];
        m_last[column] = QString::fromUtf8(bytes, size);
        m_have[column] = true;
        return m_last[column];
    }

    QVector<QString> m_last;
    QVector<bool> m_have;
};

// Binds the values, runs the statement to its end, handing rows to the reader when given,
// and resets it so it holds no snapshot or lock afterwards.
bool step(sqlite3_stmt *stmt, const SqlUtil::Columns *columns, const QVariantList &values,
          const SqlUtil::RowReader *reader, QByteArray &scratch, QString &error)
{
    // Every run ends with the statement reset and its values cleared.
    const int textCount = columns ? columns->size() : 0;
    const int count = textCount + values.size();
    if (sqlite3_bind_parameter_count(stmt) != count) {
        error = QLatin1Char(' ') + QCoreApplication::translate("QSQLiteResult", "Parameter count mismatch");
        return false;
    }
    // The column values go into one buffer, bound where each ends up once all are in.
    QVarLengthArray<int, 32> ends(textCount);
    if (columns) {
        // Room for ASCII texts, grown for others.
        int room = 0;
        for (auto it = columns->cbegin(); it != columns->cend(); ++it)
            room += it.value().size();
        scratch.resize(room);
        int at = 0;
        int i = 0;
        for (auto it = columns->cbegin(); it != columns->cend(); ++it) {
            at = writeBindText(scratch, at, it.value());
            ends[i++] = at;
        }
    }
    int begin = 0;
    for (int i = 0; i < textCount; ++i) {
        if (sqlite3_bind_text(stmt, i + 1, scratch.constData() + begin, ends[i] - begin, SQLITE_STATIC)
            != SQLITE_OK) {
            error = sqliteError(stmt, "Unable to bind parameters");
            sqlite3_clear_bindings(stmt);
            return false;
        }
        begin = ends[i];
    }
    QVarLengthArray<QByteArray, 8> keep(values.size());
    for (int v = 0; v < values.size(); ++v) {
        if (bindValue(stmt, textCount + v + 1, bindable(values.at(v)), keep[v]) != SQLITE_OK) {
            error = sqliteError(stmt, "Unable to bind parameters");
            sqlite3_clear_bindings(stmt);
            return false;
        }
    }
    // Column names after the first step: a changed schema re-prepares the statement there.
    QStringList names;
    QVector<QString> row;
    std::unique_ptr<ColumnReader> columnReader;
    int result;
    while ((result = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!reader)
            continue;
        if (!columnReader) {
            const int columnCount = sqlite3_column_count(stmt);
            names.reserve(columnCount);
            for (int i = 0; i < columnCount; ++i)
                names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)).remove(QLatin1Char('"')));
            columnReader.reset(new ColumnReader(columnCount));
            row.resize(columnCount);
        }
        for (int i = 0; i < row.size(); ++i)
            row[i] = columnReader->read(stmt, i);
        (*reader)(names, row.constData());
    }
    const bool ok = result == SQLITE_DONE;
    if (!ok)
        error = sqliteError(stmt, "Unable to fetch row");
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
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
    // One registry look-up in the common case; an invalid handle may also mean a name
    // registered by another thread, which must not be registered again.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid() && !QSqlDatabase::contains(m_connectionName)) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_dbPath);
    }
    return openSql(db);
}

QSqlDatabase SqlUtil::openSql()
{
    return openSql(QSqlDatabase::database(m_connectionName, false));
}

QSqlDatabase SqlUtil::openSql(QSqlDatabase db)
{
    if (m_openedText.isEmpty())
        m_openedText = QStringLiteral("opened ") + m_connectionName;
    if (db.isOpen()) {
        DEBUG_LINE(m_openedText);
        m_statements = PreparedStatements::of(db.driver(), true);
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
    } else {
        m_statements = PreparedStatements::of(db.driver(), true);
    }
    return db;
}

QObject *SqlUtil::openSql(bool logOpened)
{
    QObject *statements = m_statements.data();
    if (!statements || statements->thread() != QThread::currentThread()
        || !static_cast<QSqlDriver *>(statements->parent())->isOpen())
        return nullptr;
    if (logOpened)
        DEBUG_LINE(m_openedText);
    return statements;
}

QSqlQuery SqlUtil::prepared(const QString &sql, sqlite3_stmt *&stmt, QByteArray *&scratch)
{
    // The connection used last needs no registry look-up while it stays open.
    auto *cache = static_cast<PreparedStatements *>(openSql(true));
    QSqlDatabase db;
    if (!cache) {
        db = database();
        cache = PreparedStatements::of(db.driver(), db.isOpen());
    }
    scratch = cache ? &cache->scratch : nullptr;
    if (cache) {
        const auto it = cache->queries.constFind(sql);
        // A statement the driver finalised (its connection closed) is prepared anew.
        stmt = it != cache->queries.constEnd() ? statementOf(it.value()) : nullptr;
        if (stmt)
            return it.value();
        if (!db.isValid())
            db = QSqlDatabase::database(m_connectionName, false);
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    stmt = query.prepare(sql) ? statementOf(query) : nullptr;
    if (stmt && cache) {
        if (cache->queries.size() >= PreparedStatements::kLimit)
            cache->queries.clear();
        cache->queries.insert(sql, query);
    }
    return query;
}

bool SqlUtil::run(const QString &sql, const QVariantList &values, const RowReader *reader, const Columns *columns)
{
    sqlite3_stmt *stmt = nullptr;
    QByteArray *scratch = nullptr;
    QSqlQuery query = prepared(sql, stmt, scratch);
    LOG_LINE(sql);
    if (!stmt) {
        errorSql(sql + QStringLiteral(" err=") + query.lastError().text());
        return false;
    }
    // Qt prepared the statement and finalises it when the connection closes; binding and
    // stepping go straight to SQLite, without Qt's per-value bookkeeping.
    QByteArray ownScratch;
    QString error;
    if (!step(stmt, columns, values, reader, scratch ? *scratch : ownScratch, error)) {
        errorSql(sql + QStringLiteral(" err=") + error);
        return false;
    }
    return true;
}

bool SqlUtil::exec(const QString &sql, const QVariantList &values)
{
    return run(sql, values, nullptr);
}

bool SqlUtil::queryExec(const QString &sql, Rows &rows, const QVariantList &values)
{
    rows.clear();
    const RowReader toRow = [&rows](const QStringList &names, const QString *texts) {
        Row row;
        row.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), texts[i]);
        rows.append(row);
    };
    if (run(sql, values, &toRow))
        return true;
    rows.clear();
    return false;
}

bool SqlUtil::queryExec(const QString &sql, const RowReader &reader, const QVariantList &values)
{
    return run(sql, values, &reader);
}

bool SqlUtil::insert(const QString &table, const Columns &columns)
{
    if (columns.isEmpty())
        return false;
    // Rows of one table inserted one after another fill the same columns.
    auto *cache = static_cast<PreparedStatements *>(openSql(false));
    if (cache) {
        const QString known = cache->insertFor(table, columns);
        if (!known.isNull())
            return run(known, QVariantList(), nullptr, &columns);
    }
    // "INSERT INTO table (A, B) VALUES (?, ?)"
    const QLatin1String head("INSERT INTO ");
    const QLatin1String open(" (");
    const QLatin1String values(") VALUES (?");
    int size = head.size() + table.size() + open.size() + values.size() + 1;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        size += it.key().size() + 5; // the name, ", " and ", ?"
    StatementText sql(size);
    sql << head << table << open;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (it != columns.cbegin())
            sql << QLatin1String(", ");
        sql << it.key();
    }
    sql << values;
    for (int i = 1; i < columns.size(); ++i)
        sql << QLatin1String(", ?");
    sql << QLatin1String(")");
    const QString text = sql.text();
    if (cache)
        cache->keepInsert(table, columns, text);
    return run(text, QVariantList(), nullptr, &columns);
}

bool SqlUtil::update(const QString &table, const Columns &columns, const QString &condition,
                     const QVariantList &conditionValues)
{
    // "UPDATE table SET A = ?, B = ?" and the condition.
    const QLatin1String head("UPDATE ");
    const QLatin1String set(" SET ");
    int size = head.size() + table.size() + set.size() + condition.size() + 1;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        size += it.key().size() + 6; // the name, " = ?" and ", "
    StatementText sql(size);
    sql << head << table << set;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (it != columns.cbegin())
            sql << QLatin1String(", ");
        sql << it.key() << QLatin1String(" = ?");
    }
    if (!condition.isEmpty())
        sql << QLatin1String(" ") << condition;
    return run(sql.text(), conditionValues, nullptr, &columns);
}

bool SqlUtil::remove(const QString &table, const QString &condition, const QVariantList &conditionValues)
{
    return exec(withCondition(QStringLiteral("DELETE FROM %1").arg(table), condition), conditionValues);
}

bool SqlUtil::select(const QString &table, Rows &rows, const QString &condition, const QVariantList &conditionValues)
{
    return queryExec(withCondition(QStringLiteral("SELECT * FROM %1").arg(table), condition), rows, conditionValues);
}

bool SqlUtil::select(const QString &table, const RowReader &reader, const QString &condition,
                     const QVariantList &conditionValues)
{
    return queryExec(withCondition(QStringLiteral("SELECT * FROM %1").arg(table), condition), reader,
                     conditionValues);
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
