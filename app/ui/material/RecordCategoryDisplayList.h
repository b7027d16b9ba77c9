#pragma once

#include "store/entity/RecordCategoryEntity.h"

#include <QCoreApplication>
#include <QList>

// The user's groups as the group screens list them: the stored groups in their order with
// the all-records entry (empty id) first, always named "All records"; when no such row is
// stored, an all-records entry is put in front, so that no stored group takes its place.
class RecordCategoryDisplayList
{
    Q_DECLARE_TR_FUNCTIONS(RecordCategoryDisplayList)
public:
    // Read on the connection "main"; a failed read gives the all-records entry alone.
    static QList<RecordCategoryEntity> load();
};
