/*
 * Holds one transcript sentence as public fields, with its marked ranges as MarkIndex values.
 */
#pragma once

#include "core/types/MarkIndex.h"

#include "cloud/entity/BaseEntity.h"

#include <QList>

// One transcript sentence of a record detail.
class CloudTextSection final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString content;
    QString netstat;
    QString paragraph_id;
    QString role_id;
    QString role_name;
    QString sentence_id;
    QString sid;
    QString source;
    QString source_language;
    QString target_language;
    QString translation;
    // Both times are 64 bits wide, matching the int64 reads in parse, and start at 0 until it
    // runs.
    qint64 start_time = 0;
    qint64 end_time = 0;
    bool summary = false;
    QList<MarkIndex> mark_list; // appended to
};
