#pragma once

#include "store/entity/RowMap.h"

#include <QString>

// One usage event of t_op_code waiting to be reported.
class OpCodeEntity
{
public:
    void fromRow(const RowMap &row);
    void toColumnMap(RowMap &map) const;

    qint64 ID = 0; // row id, read back only; the database assigns it on insert
    QString EVENTID;
    QString EVENTVALUE;
    QString EVENTTS;
    QString USERID;
};
