/*
 * Gives tests direct access to the "main" database and to small files, beside the services under
 * test. The helpers for records and rows rely on the database that resetDatabase() opens, so that
 * call comes first in a test's init(). tone() builds samples and hands them to pcm() for their
 * byte order.
 */
#include "SyncFixture.h"

#include "core/settings/VorxSetting.h"
#include "core/sql/SqlUtil.h"
#include "store/db/Dbmanager.h"

#include <QFile>
#include <QtEndian>

#include <cmath>

namespace SyncFixture {

bool resetDatabase()
{
    // Initialised on the first call only: a failed init() is remembered, and later calls return
    // false without another try.
    static const bool opened = Dbmanager::instance()->init();
    if (!opened)
        return false;
    SqlUtil sql(QStringLiteral("main"));
    for (const char *table : {"t_record", "t_sentence", "t_record_todo", "t_record_category", "t_op_code"}) {
        if (!sql.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))))
            return false;
    }
    return true;
}

void signIn(const QString &userId)
{
    VorxSetting::instance()->setValue(QStringLiteral("login"), QStringLiteral("user_userid"), userId);
}

bool insertRecord(const RecordEntity &record)
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).insert(record);
}

RecordEntity loadRecord(const QString &id)
{
    return Dbmanager::instance()->recordDAO(QStringLiteral("main"), false).load(id);
}

QList<RowMap> rows(const QString &statement)
{
    QList<RowMap> result;
    SqlUtil(QStringLiteral("main")).queryExec(statement, result);
    return result;
}

QByteArray pcm(const QVector<qint16> &samples)
{
    QByteArray bytes(samples.size() * 2, Qt::Uninitialized);
    for (int i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], bytes.data() + 2 * i);
    return bytes;
}

QByteArray tone(int samples, int seed)
{
    QVector<qint16> values(samples);
    // At 16000 samples a second, seed 4 gives 220 + 440 = 660 Hz and seed 5 gives 770 Hz.
    for (int i = 0; i < samples; ++i)
        values[i] = qint16(9000 * std::sin(2 * M_PI * (220 + 110 * seed) * i / 16000.0) + seed);
    return pcm(values);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace SyncFixture
