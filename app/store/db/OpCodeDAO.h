#pragma once

#include "store/db/BaseDAO.h"
#include "store/entity/OpCodeEntity.h"

#include <QList>

// Usage events waiting in t_op_code to be reported.
class OpCodeDAO : public BaseDAO
{
public:
    using BaseDAO::BaseDAO;

    void insert(const OpCodeEntity &event) const;
    QList<OpCodeEntity> loadAll() const;
    // Only the signed-in user's events.
    void removeAll() const;
    // The rows of these ids (OpCodeEntity::ID).
    void remove(const QList<qint64> &ids) const;
};
