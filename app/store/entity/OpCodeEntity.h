#pragma once

#include "store/entity/RowMap.h"

#include <QString>

// One usage event of t_op_code waiting to be reported; the row id stays in the database.
class OpCodeEntity
{
public:
    void fromRow(const RowMap &row);
    void toColumnMap(RowMap &map) const;

    QString EVENTID;
    QString EVENTVALUE;
    QString EVENTTS;
    QString USERID;
};
