#pragma once

#include "store/db/BaseDAO.h"
#include "store/entity/RecordTodoEntity.h"

#include <QList>

// Reads and writes t_record_todo, keyed by the record's cloud id and the item id.
class RecordTodoDAO : public BaseDAO
{
public:
    using BaseDAO::BaseDAO;

    // The record's top-level items by SORT, each with its sub-items by SORT.
    QList<RecordTodoEntity> loadByRecord(const QString &recordRemoteId) const;
    void insertList(const QList<RecordTodoEntity> &items) const;
    // A top-level item takes its sub-items along; a sub-item may set its parent's state.
    void updateChecked(const RecordTodoEntity &item, bool updateParent, bool parentChecked) const;
    void updateText(const RecordTodoEntity &item) const;
    // Writes the SORT of each sub-item of the given parent.
    void updateSort(const RecordTodoEntity &parent) const;
    void remove(const RecordTodoEntity &item) const;
    void removeByRecord(const QString &recordRemoteId) const;
    // The record's to-dos become exactly these rows (items and sub-items as given, children
    // not followed), in one transaction: all or nothing.
    bool replaceByRecord(const QString &recordRemoteId, const QList<RecordTodoEntity> &rows) const;
};
