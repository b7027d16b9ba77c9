#pragma once

#include "store/entity/RowMap.h"

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// One to-do item of a record's AI summary; top-level items carry their sub-items.
class RecordTodoEntity
{
public:
    // The row's own columns; children are left as they are.
    void fromRow(const RowMap &row);
    void toColumnMap(RowMap &map) const;

    QVariant toVariant() const;
    // The held entity, or the variant converted to one; the default entity otherwise.
    static RecordTodoEntity fromVariant(const QVariant &variant);

    bool operator==(const RecordTodoEntity &other) const;

    QString RECORDREMOTEID;
    QString ID;
    QString PID; // empty for a top-level item
    QString TEXT;
    bool CHECKED = false;
    bool expanded = false; // whether a list shows the sub-items; never stored
    qint16 SORT = 0;
    QList<RecordTodoEntity> children;
};

// The data-stream form: the four texts, CHECKED, expanded, SORT, then the sub-items as a
// 32-bit count followed by each in this form. Reading stops with no sub-items when the
// stream fails inside one.
QDataStream &operator<<(QDataStream &stream, const RecordTodoEntity &entity);
QDataStream &operator>>(QDataStream &stream, RecordTodoEntity &entity);

Q_DECLARE_METATYPE(RecordTodoEntity)
