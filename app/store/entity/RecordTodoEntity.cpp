/*
 * Moves a to-do item between a table row, a QVariant and a binary stream. The row form is flat and
 * leaves out expanded and children; the stream form carries both and nests the children
 * recursively. The two stream operators must keep the same field order.
 */
#include "store/entity/RecordTodoEntity.h"

void RecordTodoEntity::fromRow(const RowMap &row)
{
    RECORDREMOTEID = row.value(QStringLiteral("RECORDREMOTEID"));
    ID = row.value(QStringLiteral("ID"));
    PID = row.value(QStringLiteral("PID"));
    TEXT = row.value(QStringLiteral("TEXT"));
    // Any non-zero number counts as checked; text that is not a number parses as 0 and so reads as
    // unchecked.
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
    // convert works in place, so it runs on a copy and the caller's variant stays as it was. If
    // the conversion fails, the result is a default entity.
    QVariant copy = variant;
    if (copy.convert(type))
        return copy.value<RecordTodoEntity>();
    return RecordTodoEntity();
}

bool RecordTodoEntity::operator==(const RecordTodoEntity &other) const
{
    return RECORDREMOTEID == other.RECORDREMOTEID && ID == other.ID && PID == other.PID && TEXT == other.TEXT
           && CHECKED == other.CHECKED && expanded == other.expanded && SORT == other.SORT && children == other.children;
}

QDataStream &operator<<(QDataStream &stream, const RecordTodoEntity &entity)
{
    stream << entity.RECORDREMOTEID << entity.ID << entity.PID << entity.TEXT << entity.CHECKED << entity.expanded
           << entity.SORT;
    // The count goes first so that the reader knows how many children follow.
    stream << quint32(entity.children.size());
    for (const RecordTodoEntity &child : entity.children)
        stream << child;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, RecordTodoEntity &entity)
{
    stream >> entity.RECORDREMOTEID >> entity.ID >> entity.PID >> entity.TEXT >> entity.CHECKED >> entity.expanded
        >> entity.SORT;

    // As Qt reads its containers: the list starts from a clean status, which is put back
    // afterwards if it was a failure.
    const QDataStream::Status before = stream.status();
    stream.resetStatus();
    entity.children.clear();
    quint32 count = 0;
    stream >> count;
    // Reserve no more than a stream of this length can hold, whatever the count says.
    entity.children.reserve(int(qMin<quint32>(count, 1024)));
    // The status check ends the loop at the first failed read, so a count larger than the data
    // does not keep it running.
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        RecordTodoEntity child;
        stream >> child;
        if (stream.status() != QDataStream::Ok) {
            // A partly read list is dropped: with a count of 3 and data for 2, children ends up
            // empty and the status keeps the failure.
            entity.children.clear();
            break;
        }
        entity.children.append(child);
    }
    if (before != QDataStream::Ok) {
        // setStatus has no effect on a stream that already reports a failure, so the status is
        // reset first and the earlier failure wins.
        stream.resetStatus();
        stream.setStatus(before);
    }
    return stream;
}
