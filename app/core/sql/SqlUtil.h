#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QSqlQuery;
struct sqlite3_stmt;

// Access to the program's SQLite database "vorxdb.db" through one named connection per
// thread ("main" for the GUI thread). A SqlUtil is cheap: it owns no connection; the
// registered connection of its name stays open until closeSql. Every value is bound as
// a parameter; table and column names come from the program's own code. Statements are
// prepared once per connection and reused while the connection stays registered; a
// connection is closed only through closeSql.
class SqlUtil
{
public:
    // Column name -> value as text.
    using Row = QHash<QString, QString>;
    using Rows = QList<Row>;
    using Columns = QHash<QString, QString>;
    // Called once per result row with the result's column names and that row's values in
    // the same order, so a caller can read columns by position without a map per row. A
    // reader runs no statement on the same connection.
    using RowReader = std::function<void(const QStringList &names, const QString *values)>;

    explicit SqlUtil(const QString &connectionName = QString());

    // The connection of this name, registered and opened (with the tuning pragmas) on first use.
    QSqlDatabase database();
    QSqlDatabase openSql();

    // One statement without rows / with rows; values bind to its placeholders in order.
    bool exec(const QString &sql, const QVariantList &values = QVariantList());
    bool queryExec(const QString &sql, Rows &rows, const QVariantList &values = QVariantList());
    // As queryExec, handing each row to the reader; on failure the rows read so far have
    // been handed on.
    bool queryExec(const QString &sql, const RowReader &reader, const QVariantList &values = QVariantList());

    // Statements built from column maps; the condition (such as "where ID=?") follows the
    // statement, its values bound after the columns' values.
    bool insert(const QString &table, const Columns &columns);
    bool update(const QString &table, const Columns &columns, const QString &condition = QString(),
                const QVariantList &conditionValues = QVariantList());
    bool remove(const QString &table, const QString &condition = QString(),
                const QVariantList &conditionValues = QVariantList());
    bool select(const QString &table, Rows &rows, const QString &condition = QString(),
                const QVariantList &conditionValues = QVariantList());
    bool select(const QString &table, const RowReader &reader, const QString &condition = QString(),
                const QVariantList &conditionValues = QVariantList());

    bool transaction();
    bool commit();
    bool rollback();
    // Writes the write-ahead log back into the database and truncates it.
    void checkpoint();
    // Closes the connection and removes its name from the registry; always true.
    bool closeSql();

    QString lastError() const;
    // Records message + " threadid=" + the current thread's id as the last error and logs it.
    void errorSql(const QString &message);

    // 0: the file exists; 1: an empty file was created; -1: it could not be created.
    static int createDBFile(const QString &path);

private:
    // openSql on the handle already taken from the registry.
    QSqlDatabase openSql(QSqlDatabase db);
    // The statement cache of the connection this SqlUtil used last, while that connection
    // is open and belongs to the calling thread (a connection closed or removed since
    // drops its cache); null otherwise. With logOpened, logs as openSql does on an open
    // connection when it answers.
    QObject *openSql(bool logOpened);
    // The statement prepared on this connection, from the connection's cache when the same
    // text ran before; stmt: its SQLite statement, null when it could not be prepared.
    // scratch: the connection's buffer for bound texts, or null.
    QSqlQuery prepared(const QString &sql, sqlite3_stmt *&stmt, QByteArray *&scratch);
    // Binds the column map's values (without their NULs), then values, and runs; hands
    // every row to the reader when given.
    bool run(const QString &sql, const QVariantList &values, const RowReader *reader,
             const Columns *columns = nullptr);

    QString m_dbPath;
    QString m_fileName;
    QString m_lastError;
    QString m_connectionName;
    QString m_openedText; // "opened " + the connection's name, once built
    QPointer<QObject> m_statements; // the cache of the connection used last; not owned
};
