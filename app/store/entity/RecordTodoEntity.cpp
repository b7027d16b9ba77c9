#include "store/entity/RecordTodoEntity.h"

void RecordTodoEntity::fromRow(const RowMap &row)
{
    RECORDREMOTEID = row.value(QStringLiteral("RECORDREMOTEID"));
    ID = row.value(QStringLiteral("ID"));
    PID = row.value(QStringLiteral("PID"));
    TEXT = row.value(QStringLiteral("TEXT"));
    CHECKED = row.value(QStringLiteral("CHECKED")).toLongLong(nullptr, 10) != 0;
    // Only the low 16 bits are kept.
    SORT = static_cast<qint16>(row.value(QStringLiteral("SORT")).toLongLong(nullptr, 10));
}

void RecordTodoEntity::toColumnMap(RowMap &map) const
{
    map.insert(QStringLiteral("RECORDREMOTEID"), RECORDREMOTEID);
    map.insert(QStringLiteral("ID"), ID);
    map.insert(QStringLiteral("PID"), PID);
    map.insert(QStringLiteral("TEXT"), TEXT);
    map.insert(QStringLiteral("CHECKED"), CHECKED ? QStringLiteral("1") : QStringLiteral("0"));
    map.insert(QStringLiteral("SORT"), QString::number(SORT));
}

QVariant RecordTodoEntity::toVariant() const
{
    return QVariant::fromValue(*this);
}

RecordTodoEntity RecordTodoEntity::fromVariant(const QVariant &variant)
{
    const int type = qMetaTypeId<RecordTodoEntity>();
    if (variant.userType() == type)
        return variant.value<RecordTodoEntity>();
    QVariant copy = variant;
    if (copy.convert(type))
        return copy.value<RecordTodoEntity>();
    return RecordTodoEntity();
}

bool RecordTodoEntity::operator==(const RecordTodoEntity &other) const
{
    return RECORDREMOTEID == other.RECORDREMOTEID && ID == other.ID && PID == other.PID && TEXT == other.TEXT
           && CHECKED == other.CHECKED && SORT == other.SORT && children == other.children;
}
