/*
 * Runs one SQL statement on a SQLite file over a short-lived named connection and copies the rows
 * out, so nothing returned depends on that connection.
 */
#include "startup/ProbeStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

QList<QMap<QString, QVariant>> readProbeRows(const QString &file, const QString &statement, const QVariantList &values,
                                             QString *error)
{
    const QString name = QStringLiteral("probe-reader");
    QList<QMap<QString, QVariant>> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Read-only, so a missing file is an error and is not created. A lock held by the program
        // is waited out for up to 5000 ms.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(statement);
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (query.exec()) {
                while (query.next()) {
                    QMap<QString, QVariant> row;
                    const QSqlRecord record = query.record();
                    for (int i = 0; i < record.count(); ++i)
                        row.insert(record.fieldName(i), record.value(i));
                    result << row;
                }
            } else if (error) {
                *error = query.lastError().text();
            }
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    // Must come after the block above: Qt wants the QSqlDatabase and its queries destroyed before
    // their connection is removed.
    QSqlDatabase::removeDatabase(name);
    return result;
}
