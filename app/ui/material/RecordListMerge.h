#pragma once

#include "cloud/entity/record/CloudRecordEntity.h"

#include <QList>
#include <QString>

class RecordDAO;

// The two merges of the cloud's record list and recycle bin into t_record. Pure work on a
// data-access value: run on a pool thread with that thread's own connection. A record whose
// app_record_id is no safe local id (it names audio files) is skipped and logged; a record
// that came twice is merged once.
namespace RecordListMerge {

struct Counts
{
    int inserts = 0;
    int updates = 0;
    int leftovers = 0; // active (or recycled) local rows the cloud list did not name
    int deleted = 0;   // of those, the uploaded ones removed
    int skipped = 0;   // unsafe ids and repeats
};

// True for 1 to 64 letters, digits, "_" and "-".
bool isSafeRecordId(const QString &id);

// Merges the cloud record list. Leftovers with a REMOTEID are deleted only when the list is
// complete; userId is written to every merged row.
Counts mergeRecords(const RecordDAO &dao, const QList<CloudRecordEntity> &records, const QString &userId,
                    bool complete);
// Merges the cloud recycle bin; nowMs is the time REMAIN_TIME counts from.
Counts mergeRecycle(const RecordDAO &dao, const QList<CloudRecordEntity> &records, const QString &userId,
                    qint64 nowMs, bool complete);

} // namespace RecordListMerge
