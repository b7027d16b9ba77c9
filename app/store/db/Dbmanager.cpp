/*
 * Opens vorxdb.db through the "main" connection, brings its tables to the current schema, and
 * closes it again at exit. init either upgrades a file that already has t_record or builds the
 * whole schema in one transaction, and the version reached is kept in the settings, not in the
 * database. Upgrades run one version at a time through runStep, and every step goes through the
 * helpers or m_main directly. init has to come before onUpdate or any step, because m_main is null
 * until then and again after uninit. The data-access values carry a connection name and do not use
 * m_main.
 */
#include "store/db/Dbmanager.h"

#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "core/sql/SqlUtil.h"
#include "core/util/Singleton.h"
#include "store/db/DbSchema.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <mutex>

namespace {
const QString kMain = QStringLiteral("main");
const QString kVersionGroup = QStringLiteral("db");
const QString kVersionKey = QStringLiteral("db_version");
} // namespace

// m_main stays null here, so destroying a manager that was never initialised closes nothing.
Dbmanager::Dbmanager() : schemaVersion(DbSchema::kVersion) {}

Dbmanager::~Dbmanager()
{
    // uninit resets m_main, so when the exit routine has already run there is nothing left to
    // close here.
    if (m_main)
        uninit();
}

namespace {
// qAddPostRoutine takes a plain function without arguments, so the member call is wrapped in one.
void closeSharedDatabase()
{
    Dbmanager::instance()->uninit();
}
} // namespace

Dbmanager *Dbmanager::instance()
{
    Dbmanager *shared = Singleton<Dbmanager>::instance();
    // Qt's SQL module removes every connection in a clean-up routine of its own when the
    // application object goes. Routines run newest first, so once Qt's is registered
    // (the driver list does that) ours runs before it, on the connection still open.
    static std::once_flag registered;
    // A call made before the application object exists leaves the flag unused, so a later call can
    // still register the routine.
    if (QCoreApplication::instance()) {
        std::call_once(registered, [] {
            QSqlDatabase::drivers();
            qAddPostRoutine(closeSharedDatabase);
        });
    }
    return shared;
}

bool Dbmanager::init()
{
    // Set before anything else because tableExists, the upgrade steps and createSchema all run on
    // it. It stays set when init then fails, which is one reason uninit tests whether the
    // connection is open before the checkpoint.
    m_main.reset(new SqlUtil(kMain));
    const int created = SqlUtil::createDBFile(SystemConfig::dbPath() + QStringLiteral("vorxdb.db"));
    LOG_LINE(QStringLiteral("db open succ=%1").arg(created));
    if (created < 0)
        return false;
    // An existing file counts as a database only when t_record is there. createSchema works in one
    // transaction, so an interrupted first start leaves no tables and the next start builds them
    // all.
    if (created == 0 && tableExists(QStringLiteral("t_record"))) {
        bool ok = false;
        // A missing version reads as "1" and starts at update_1_2. Text that is no number becomes
        // 0, which also leads through every step; that works because steps already done are
        // recognised and passed over.
        const int stored = VorxSetting::instance()->getValue(kVersionGroup, kVersionKey, QStringLiteral("1")).toInt(&ok);
        onUpdate(ok ? stored : 0);
        // Has to follow onUpdate, since an index may need a column or table that an upgrade step
        // adds.
        createIndexes();
        return true;
    }
    // A new file, or one left without tables by an interrupted first start.
    if (createSchema())
        storeVersion();
    return true;
}

void Dbmanager::createIndexes()
{
    for (const QString &statement : DbSchema::createIndexes()) {
        // A failed index is logged and the loop goes on; the next start on this file tries it
        // again.
        if (!m_main->exec(statement))
            LOG_LINE(QStringLiteral("db index fail: ") + m_main->lastError());
    }
}

bool Dbmanager::createSchema()
{
    m_main->transaction();
    // Tables come before indexes, since an index can only be made on an existing table. SQLite
    // rolls back CREATE statements too, so a failure at any point leaves no partial schema.
    for (const QString &statement : DbSchema::createAll() + DbSchema::createIndexes()) {
        if (!m_main->exec(statement)) {
            m_main->rollback();
            return false;
        }
    }
    return m_main->commit();
}

void Dbmanager::onUpdate(int storedVersion)
{
    if (storedVersion >= schemaVersion) {
        LOG_LINE(QStringLiteral("db version no change") + QString::number(storedVersion)
                 + QString::number(schemaVersion));
        return;
    }
    LOG_LINE(QStringLiteral("db update start"));
    bool ok = true;
    // With 7 stored and 9 current, v = 7 runs update_7_8 and v = 8 runs update_8_9, then 9 is
    // stored. If the second fails, the stored version stays 7 and the next start repeats both. A
    // stop at the first failure keeps later steps from running on a schema they do not expect.
    for (int v = storedVersion; v < schemaVersion && ok; ++v) {
        // Version 0 stands for an unreadable number and has no step of its own.
        if (v >= 1)
            ok = runStep(v);
    }
    LOG_LINE(QStringLiteral("db update end"));
    if (ok)
        storeVersion();
    else
        LOG_LINE(QStringLiteral("db update stopped, version stays %1").arg(storedVersion));
}

// Case n takes the schema from version n to n + 1. A new version needs a higher DbSchema::kVersion
// and a case here: without the case, default reports success and the new version is stored with no
// work done.
bool Dbmanager::runStep(int fromVersion)
{
    switch (fromVersion) {
    case 1: return update_1_2();
    case 2: return update_2_3();
    case 3: return update_3_4();
    case 4: return update_4_5();
    case 5: return update_5_6();
    case 6: return update_6_7();
    case 7: return update_7_8();
    case 8: return update_8_9();
    default: return true;
    }
}

bool Dbmanager::update_1_2()
{
    return addColumn(QStringLiteral("t_record"), QStringLiteral("ENDTIME"), QStringLiteral("CHAR(20)"))
           && addColumn(QStringLiteral("t_record"), QStringLiteral("TARLANGUAGE"), QStringLiteral("CHAR(20)"));
}

bool Dbmanager::update_2_3()
{
    return addColumn(QStringLiteral("t_record"), QStringLiteral("HAS_SUMMARY"), QStringLiteral("INTEGER DEFAULT 0"));
}

bool Dbmanager::update_3_4()
{
    return addColumn(QStringLiteral("t_record"), QStringLiteral("RECYCLE_FLAG"), QStringLiteral("INTEGER DEFAULT 0"))
           && addColumn(QStringLiteral("t_record"), QStringLiteral("DELETE_TIME"), QStringLiteral("CHAR(20)"))
           && addColumn(QStringLiteral("t_record"), QStringLiteral("REMAIN_TIME"), QStringLiteral("CHAR(20)"));
}

bool Dbmanager::update_4_5()
{
    return createTable(QStringLiteral("t_record_todo"), DbSchema::createTodoTable())
           && addColumn(QStringLiteral("t_record"), QStringLiteral("SUMMARY"), QStringLiteral("TEXT"));
}

bool Dbmanager::update_5_6()
{
    return addColumn(QStringLiteral("t_record_category"), QStringLiteral("SORT"), QStringLiteral("INTEGER DEFAULT 0"));
}

bool Dbmanager::update_6_7()
{
    return createTable(QStringLiteral("t_op_code"), DbSchema::createOpCodeTable());
}

bool Dbmanager::update_7_8()
{
    // The column has to exist before the updates below can name it. SQLite accepts a NOT NULL
    // column on a table with rows only with a non-null default, and that empty default also marks
    // the rows still to be filled.
    if (!addColumn(QStringLiteral("t_sentence"), QStringLiteral("SENTENCEID"),
                   QStringLiteral("CHAR(50) NOT NULL DEFAULT ''")))
        return false;
    // Safe to run again, and after a run that stopped half-way: only rows without a
    // sentence id get one, and only keys not yet RECORDID_SENTENCEID are rewritten. A
    // version 7 id that already looks like "42_5" is a sentence id like any other.
    if (!execLogged(QStringLiteral("UPDATE t_sentence SET SENTENCEID = ID WHERE SENTENCEID = ''"),
                    QStringLiteral("SENTENCEID UPDATE")))
        return false;
    // Through a temporary key, in one transaction: a new key may equal an old key of
    // another row that is itself still to be rewritten.
    const QString stale = QStringLiteral(" WHERE ID <> RECORDID || '_' || SENTENCEID");
    // A row with ID "5" and RECORDID "42" already has SENTENCEID "5"; its key becomes char(1) +
    // "42_5", then "42_5". If another record's row still holds the old key "42_5", a direct
    // rewrite would clash with it, while the prefixed key does not.
    m_main->transaction();
    const bool ok = m_main->exec(QStringLiteral("UPDATE t_sentence SET ID = char(1) || RECORDID || '_' || SENTENCEID")
                                 + stale)
                    && m_main->exec(QStringLiteral("UPDATE t_sentence SET ID = substr(ID, 2) WHERE substr(ID, 1, 1) = char(1)"));
    if (ok)
        m_main->commit();
    else
        m_main->rollback();
    LOG_LINE(QStringLiteral("ID UPDATE") + (ok ? QStringLiteral(" succ") : QStringLiteral(" fail")));
    return ok;
}

bool Dbmanager::update_8_9()
{
    return addColumn(QStringLiteral("t_record"), QStringLiteral("TRANSOSSID"), QStringLiteral("TEXT"));
}

bool Dbmanager::tableExists(const QString &table)
{
    QList<RowMap> rows;
    m_main->queryExec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), rows,
                      {table});
    return !rows.isEmpty();
}

bool Dbmanager::columnExists(const QString &table, const QString &column)
{
    QList<RowMap> rows;
    // Table names here are our own identifiers, never outside input.
    m_main->queryExec(QStringLiteral("PRAGMA table_info(%1)").arg(table), rows, {});
    for (const RowMap &row : rows) {
        // SQLite column names ignore case, so an exact comparison could miss a column and make
        // ALTER TABLE fail on a duplicate.
        if (row.value(QStringLiteral("name")).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool Dbmanager::addColumn(const QString &table, const QString &column, const QString &declaration)
{
    // SQLite has no "if not exists" for ADD COLUMN, so the test comes first; this is what lets a
    // half-finished upgrade run again.
    if (columnExists(table, column)) {
        LOG_LINE(column + QStringLiteral(" succ"));
        return true;
    }
    return execLogged(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, declaration), column);
}

bool Dbmanager::createTable(const QString &table, const QString &statement)
{
    const QString what = QStringLiteral("db %1 create").arg(table);
    if (tableExists(table)) {
        LOG_LINE(what + QStringLiteral(" succ"));
        return true;
    }
    return execLogged(statement, what);
}

bool Dbmanager::execLogged(const QString &statement, const QString &what)
{
    const bool ok = m_main->exec(statement);
    LOG_LINE(what + (ok ? QStringLiteral(" succ") : QStringLiteral(" fail")));
    return ok;
}

void Dbmanager::storeVersion()
{
    // Written as decimal text, which init parses back with toInt.
    VorxSetting::instance()->setValue(kVersionGroup, kVersionKey, QString::number(schemaVersion));
}

void Dbmanager::uninit()
{
    if (!m_main)
        return;
    // Checkpoint only the connection the program used; never open the file again for it.
    if (QSqlDatabase::database(kMain, false).isOpen())
        m_main->checkpoint();
    // The checkpoint needs the connection open, so closing follows it; the reset then makes a
    // second uninit return at once.
    m_main->closeSql();
    m_main.reset();
    LOG_LINE(QStringLiteral("db close succ"));
}

void Dbmanager::releaseConn(const QString &connectionName)
{
    DEBUG_LINE(connectionName);
    SqlUtil(connectionName).closeSql();
}

RecordDAO Dbmanager::recordDAO(const QString &connectionName, bool closeAfterUse) const
{
    // Only the name and flag are handed over, so the manager keeps no track of the values it gives
    // out.
    return RecordDAO(connectionName, closeAfterUse);
}

SentenceDAO Dbmanager::sentenceDAO(const QString &connectionName, bool closeAfterUse) const
{
    return SentenceDAO(connectionName, closeAfterUse);
}

RecordCategoryDAO Dbmanager::recordCategoryDAO(const QString &connectionName, bool closeAfterUse) const
{
    return RecordCategoryDAO(connectionName, closeAfterUse);
}

RecordTodoDAO Dbmanager::recordTodoDAO(const QString &connectionName, bool closeAfterUse) const
{
    return RecordTodoDAO(connectionName, closeAfterUse);
}

OpCodeDAO Dbmanager::opCodeDAO(const QString &connectionName, bool closeAfterUse) const
{
    return OpCodeDAO(connectionName, closeAfterUse);
}
