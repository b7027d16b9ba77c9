/*
 * Converts a usage event between its fields and a map of column names to text; fromRow reads ID as
 * a 64-bit number, 0 when the text is not one.
 */
#include "store/entity/OpCodeEntity.h"

void OpCodeEntity::fromRow(const RowMap &row)
{
    ID = row.value(QStringLiteral("ID")).toLongLong();
    EVENTID = row.value(QStringLiteral("EVENTID"));
    EVENTVALUE = row.value(QStringLiteral("EVENTVALUE"));
    EVENTTS = row.value(QStringLiteral("EVENTTS"));
    USERID = row.value(QStringLiteral("USERID"));
}

void OpCodeEntity::toColumnMap(RowMap &map) const
{
    map.insert(QStringLiteral("EVENTID"), EVENTID);
    map.insert(QStringLiteral("EVENTVALUE"), EVENTVALUE);
    map.insert(QStringLiteral("EVENTTS"), EVENTTS);
    map.insert(QStringLiteral("USERID"), USERID);
}
