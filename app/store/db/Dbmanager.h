#pragma once

#include "store/db/OpCodeDAO.h"
#include "store/db/RecordCategoryDAO.h"
#include "store/db/RecordDAO.h"
#include "store/db/RecordTodoDAO.h"
#include "store/db/SentenceDAO.h"

#include <QString>

#include <memory>

class SqlUtil;

// Owner of vorxdb.db: creates or upgrades its schema at start-up, hands out data-access
// values bound to a connection name, and checkpoints and closes "main" at exit.
class Dbmanager
{
public:
    Dbmanager();
    ~Dbmanager();

    static Dbmanager *instance();

    // Creates the file and schema, or upgrades an existing file; false only when the
    // missing file could not be created.
    bool init();
    // Runs the upgrade steps from the stored version on; stores the new version only
    // when every step succeeded.
    void onUpdate(int storedVersion);

    // Each step is safe to run again: a column or table already there counts as done.
    // A step returns false when a statement failed for any other reason.
    bool update_1_2();
    bool update_2_3();
    bool update_3_4();
    bool update_4_5();
    bool update_5_6();
    bool update_6_7();
    bool update_7_8();
    bool update_8_9();

    void uninit();
    // Closes a worker thread's connection; runs on that thread.
    void releaseConn(const QString &connectionName);

    RecordDAO recordDAO(const QString &connectionName, bool closeAfterUse) const;
    SentenceDAO sentenceDAO(const QString &connectionName, bool closeAfterUse) const;
    RecordCategoryDAO recordCategoryDAO(const QString &connectionName, bool closeAfterUse) const;
    RecordTodoDAO recordTodoDAO(const QString &connectionName, bool closeAfterUse) const;
    OpCodeDAO opCodeDAO(const QString &connectionName, bool closeAfterUse) const;

    const int schemaVersion;

private:
    bool createSchema();
    // Rerun-safe: the indexes of the current schema on any file.
    void createIndexes();
    bool runStep(int fromVersion);
    bool tableExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);
    bool addColumn(const QString &table, const QString &column, const QString &declaration);
    bool createTable(const QString &table, const QString &statement);
    bool execLogged(const QString &statement, const QString &what);
    void storeVersion();

    std::unique_ptr<SqlUtil> m_main;
};
