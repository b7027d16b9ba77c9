#pragma once

#include "store/db/BaseDAO.h"
#include "store/entity/RecordEntity.h"
#include "store/entity/RecordTodoEntity.h"
#include "store/entity/SentenceEntity.h"

#include <QList>
#include <QMap>

#include <functional>

class SqlUtil;

// Where a page of the record list ends: the creation time and row id of its last row;
// rowId 0 before the first page.
struct RecordListPosition
{
    QString createTime;
    qint64 rowId = 0;
};

// Reads and writes t_record; every statement but the inserts is limited to the
// signed-in user's rows.
class RecordDAO : public BaseDAO
{
public:
    using BaseDAO::BaseDAO;

    bool insert(RecordEntity record) const;
    void insertList(const QList<RecordEntity> &records) const;
    // Sets the columns of one of the user's records; false (logged) when the statement failed.
    bool update(const QString &recordId, const RowMap &columns) const;
    void updateList(const QList<RecordEntity> &records) const;
    void updateCategory(const QString &recordId, const QString &categoryId) const;
    void replaceCategory(const QString &oldCategoryId, const QString &newCategoryId) const;
    void remove(const QString &recordId) const;
    // Deletes one of the user's records with its sentences and, when it has a cloud id, its
    // to-dos, all or nothing; false when a statement or the commit failed.
    bool removeWithContent(const QString &recordId) const;
    // Deletes the user's records in the recycle bin with their sentences and to-dos, all or
    // nothing; false when a statement or the commit failed.
    bool clearRecycleBin() const;
    // In one transaction: the record's columns, its sentences replaced by these and the
    // to-dos of its cloud id replaced by these; false, with nothing changed, when a statement
    // failed or the record is not the user's.
    bool replaceDetail(const QString &recordId, const RowMap &columns, const QList<SentenceEntity> &sentences,
                       const QString &remoteId, const QList<RecordTodoEntity> &todos) const;

    RecordEntity load(const QString &recordId) const;
    RecordEntity loadByRemoteId(const QString &remoteId) const;
    // Live records of a category (all when empty) whose title, subtitle, address or
    // sentence text contains the keyword as typed, ASCII case ignored ("%" and "_" are
    // plain characters; any record when empty), newest first.
    QList<RecordEntity> queryList(const QString &categoryId, const QString &keyword, bool inRecycleBin) const;
    // The records of that list that keep accepts, read a row at a time.
    QList<RecordEntity> queryList(const QString &categoryId, const QString &keyword, bool inRecycleBin,
                                  const std::function<bool(const RecordEntity &)> &keep) const;
    // Up to limit rows of queryList's list that follow after, which moves to the last of
    // them; empty past the end.
    QList<RecordEntity> queryPage(const QString &categoryId, const QString &keyword, bool inRecycleBin,
                                  RecordListPosition &after, int limit) const;
    QList<RecordEntity> loadNotUploaded() const;
    QMap<QString, RecordEntity> loadMap() const;
    QMap<QString, RecordEntity> loadMapByRecycle(bool inRecycleBin) const;

private:
    // The where clause of queryList and queryPage, with its values.
    QString listCondition(const QString &categoryId, const QString &keyword, bool inRecycleBin,
                          QVariantList &values) const;
    RecordEntity loadOne(const QString &column, const QString &value) const;
    // Deletes the records matching condition (on t_record, with its values), their sentences
    // and their cloud id's to-dos in one transaction; what names the job in the log.
    bool removeMatching(const QString &condition, const QVariantList &values, const QString &what) const;
    QList<RecordEntity> select(const QString &condition, const QVariantList &values) const;
    QMap<QString, RecordEntity> selectMap(const QString &condition, const QVariantList &values) const;
    void finish(SqlUtil &sql) const;
};
