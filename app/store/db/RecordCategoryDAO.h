#pragma once

#include "store/db/BaseDAO.h"
#include "store/entity/RecordCategoryEntity.h"

#include <QList>

// Reads and writes t_record_category, the mirror of the cloud's category list.
class RecordCategoryDAO : public BaseDAO
{
public:
    using BaseDAO::BaseDAO;

    // The user's categories by SORT descending, the all-records group (empty id) first;
    // SORT itself is not read back.
    QList<RecordCategoryEntity> loadAll() const;
    void insertList(const QList<RecordCategoryEntity> &categories) const;
    void update(const RecordCategoryEntity &category) const;
    void remove(const QString &categoryId) const;
    // Every row of every user.
    void removeAll() const;
    // In one transaction: the rows of userId give way to categories, stored under userId.
    // An id is stored once in the table, so another user's row with one of their ids goes
    // as well. false, with nothing changed, when a statement failed.
    bool replaceUserCategories(const QString &userId, const QList<RecordCategoryEntity> &categories) const;
};
