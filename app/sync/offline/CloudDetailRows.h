#pragma once

#include "store/entity/RecordTodoEntity.h"
#include "store/entity/RowMap.h"
#include "store/entity/SentenceEntity.h"

#include <QList>
#include <QString>

class CloudDetailEntity;
class CloudTextSection;
class CloudTodoSection;

// A record's cloud detail as the store keeps it: the record columns, the sentences in the
// order received and the to-dos, each followed by its sub-items. A plain value.
struct CloudDetailRows
{
    RowMap record;
    QList<SentenceEntity> sentences;
    QList<RecordTodoEntity> todos;

    // The rows of the detail for the local record recordId, whose cloud id is cloudId.
    static CloudDetailRows of(const CloudDetailEntity &detail, const QString &recordId, const QString &cloudId);
    static SentenceEntity sentenceOf(const CloudTextSection &section, const QString &recordId, const QString &contactName);
    static RecordTodoEntity todoOf(const CloudTodoSection &item, const QString &cloudId, const QString &parentId);

    // Writes all three in one transaction on the connection; false, with nothing changed,
    // when that failed.
    bool store(const QString &connection, const QString &recordId, const QString &cloudId) const;
};
