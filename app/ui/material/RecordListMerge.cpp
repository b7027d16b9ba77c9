/*
 * Brings the local rows in line with one list from the cloud, either the active records or the
 * recycle bin, through a shared merge(). Each accepted cloud entry takes its matching row out of
 * the local maps, so what remains in primary at the end is what the cloud did not name. Inserts
 * and updates are gathered first and written as two lists; uploaded leftovers are removed after
 * that, and only for a complete list.
 */
#include "ui/material/RecordListMerge.h"

#include "core/log/LogLine.h"
#include "store/db/RecordDAO.h"

#include <QRegularExpression>
#include <QSet>

namespace RecordListMerge {

namespace {

enum class Kind { Records, Recycle };

// Copies the fields both kinds treat alike. FILEURL, RECYCLE_FLAG and the bin's times are left to
// merge(), and columns not set here, such as the local file paths, keep what the row had.
void fillSynced(RecordEntity &local, const CloudRecordEntity &cloud, const QString &userId)
{
    local.ID = cloud.app_record_id;
    local.REMOTEID = cloud.record_id;
    local.CATEGORYID = cloud.category_id;
    local.TITLE = cloud.title;
    local.SUBTITLE = cloud.subtitle;
    local.HEADSETMODEL = cloud.headset_model;
    local.ADDRESS = cloud.address;
    local.CREATETIME = QString::number(cloud.create_time);
    local.DURATION = int(cloud.duration);
    local.FILESIZEMP3 = int(cloud.file_size);
    local.UPDATETIME = QString::number(cloud.update_time);
    local.RECORDTYPE = cloud.record_type;
    local.CALLTYPE = cloud.call_type;
    local.HASROLESEPARATION = cloud.has_role_separation;
    local.ROLESIZE = cloud.role_size;
    local.USERID = userId;
}

Counts merge(Kind kind, const RecordDAO &dao, const QList<CloudRecordEntity> &records, const QString &userId,
             qint64 nowMs, bool complete)
{
    const bool recycle = kind == Kind::Recycle;
    // primary holds the side being merged and all holds the whole table, so a record that moved
    // between the list and the bin is found and updated instead of inserted again.
    QMap<QString, RecordEntity> all = dao.loadMap();
    QMap<QString, RecordEntity> primary = dao.loadMapByRecycle(recycle);
    LOG_LINE(QStringLiteral("map size: %1").arg(primary.size()));

    Counts counts;
    QList<RecordEntity> inserts;
    QList<RecordEntity> updates;
    QSet<QString> seen;
    for (const CloudRecordEntity &cloud : records) {
        if (!isSafeRecordId(cloud.app_record_id)) {
            LOG_LINE(QStringLiteral("cloud record %1 skipped: unusable app_record_id").arg(cloud.record_id));
            ++counts.skipped;
            continue;
        }
        if (seen.contains(cloud.app_record_id)) {
            ++counts.skipped;
            continue;
        }
        seen.insert(cloud.app_record_id);

        RecordEntity local;
        bool found = true;
        if (primary.contains(cloud.app_record_id)) {
            local = primary.take(cloud.app_record_id);
            all.remove(cloud.app_record_id);
        } else if (all.contains(cloud.app_record_id)) {
            local = all.take(cloud.app_record_id);
        } else {
            found = false;
        }

        const QString updateTime = QString::number(cloud.update_time);
        // An unchanged row needs no write. It has already been taken out of primary, so skipping
        // it here does not make it a leftover that could be deleted.
        if (found && local.UPDATETIME == updateTime && local.FILEURL == cloud.url
            && (!recycle || local.DELETE_TIME == QString::number(cloud.delete_time)))
            continue;

        fillSynced(local, cloud, userId);
        if (recycle) {
            // A bin entry without a url keeps the stored FILEURL; in the record list an empty url
            // overwrites it.
            if (!cloud.url.isEmpty())
                local.FILEURL = cloud.url;
            local.DELETE_TIME = QString::number(cloud.delete_time);
            // Turns a span into a point in time: a remain_time of 1000 at nowMs 5000 is stored as
            // 6000.
            local.REMAIN_TIME = QString::number(nowMs + cloud.remain_time);
            local.RECYCLE_FLAG = 1;
        } else {
            local.FILEURL = cloud.url;
            local.RECYCLE_FLAG = 0;
        }
        (found ? updates : inserts).append(local);
    }
    counts.inserts = inserts.size();
    counts.updates = updates.size();
    counts.leftovers = primary.size();
    LOG_LINE(QStringLiteral("i:%1 u:%2 map: %3").arg(counts.inserts).arg(counts.updates).arg(counts.leftovers));

    if (!inserts.isEmpty())
        dao.insertList(inserts);
    if (!updates.isEmpty())
        dao.updateList(updates);
    // A partial list cannot show that a record is gone, so its inserts and updates stand but
    // nothing is deleted.
    if (!complete) {
        LOG_LINE(QStringLiteral("cloud list incomplete: %1 local rows kept").arg(primary.size()));
        return counts;
    }
    for (auto it = primary.cbegin(); it != primary.cend(); ++it) {
        // A row without a REMOTEID has no cloud copy to be missing, so it stays.
        if (it.value().REMOTEID.isEmpty())
            continue;
        dao.remove(it.key());
        ++counts.deleted;
    }
    return counts;
}

} // namespace

bool isSafeRecordId(const QString &id)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return safe.match(id).hasMatch();
}

Counts mergeRecords(const RecordDAO &dao, const QList<CloudRecordEntity> &records, const QString &userId,
                    bool complete)
{
    // The 0 stands in for nowMs, which merge() reads only for the recycle bin.
    return merge(Kind::Records, dao, records, userId, 0, complete);
}

Counts mergeRecycle(const RecordDAO &dao, const QList<CloudRecordEntity> &records, const QString &userId,
                    qint64 nowMs, bool complete)
{
    return merge(Kind::Recycle, dao, records, userId, nowMs, complete);
}

} // namespace RecordListMerge
