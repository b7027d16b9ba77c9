/*
 * Copies a record between its fields and a map of column names to text, driven by tables that pair
 * a column name with a member pointer. fromRow and toColumnMap walk the two full tables, so a
 * column added there is both read and written. toSyncColumnMap walks two shorter tables of its
 * own, and a column that the cloud list should update has to be listed there as well. Text passes
 * unchanged, while integers go through readInt one way and QString::number the other.
 */
#include "store/entity/RecordEntity.h"

namespace {

// Ties a column name to the text field that holds it; this->*c.field reaches that field in
// whichever entity is at hand.
struct RecordTextColumn
{
    QString name; // shared by every row, so look-ups and inserts allocate no key
    QString RecordEntity::*field;
};

// The same pairing for integer fields, kept apart because a pointer to an int member has a
// different type from one to a QString member.
struct IntColumn
{
    QString name; // shared by every row, so look-ups and inserts allocate no key
    int RecordEntity::*field;
};

// contactName has no entry, so it is neither read from a row nor written to one.
const RecordTextColumn kRecordTextColumns[] = {
    {QStringLiteral("ID"), &RecordEntity::ID},
    {QStringLiteral("TITLE"), &RecordEntity::TITLE},
    {QStringLiteral("SUBTITLE"), &RecordEntity::SUBTITLE},
    {QStringLiteral("CREATETIME"), &RecordEntity::CREATETIME},
    {QStringLiteral("ENDTIME"), &RecordEntity::ENDTIME},
    {QStringLiteral("FILEPATHMIC"), &RecordEntity::FILEPATHMIC},
    {QStringLiteral("FILEPATHSPEAKER"), &RecordEntity::FILEPATHSPEAKER},
    {QStringLiteral("FILEPATH"), &RecordEntity::FILEPATH},
    {QStringLiteral("FILEPATHMP3"), &RecordEntity::FILEPATHMP3},
    {QStringLiteral("ADDRESS"), &RecordEntity::ADDRESS},
    {QStringLiteral("MOBILE"), &RecordEntity::MOBILE},
    {QStringLiteral("LANGUAGE"), &RecordEntity::LANGUAGE},
    {QStringLiteral("MORELANGUAGE"), &RecordEntity::MORELANGUAGE},
    {QStringLiteral("TARLANGUAGE"), &RecordEntity::TARLANGUAGE},
    {QStringLiteral("HEADSETMODEL"), &RecordEntity::HEADSETMODEL},
    {QStringLiteral("CATEGORYID"), &RecordEntity::CATEGORYID},
    {QStringLiteral("UPDATETIME"), &RecordEntity::UPDATETIME},
    {QStringLiteral("UPDATETIMELOCAL"), &RecordEntity::UPDATETIMELOCAL},
    {QStringLiteral("BUSINESS"), &RecordEntity::BUSINESS},
    {QStringLiteral("REMOTEID"), &RecordEntity::REMOTEID},
    {QStringLiteral("OSSID"), &RecordEntity::OSSID},
    {QStringLiteral("TRANSOSSID"), &RecordEntity::TRANSOSSID},
    {QStringLiteral("FILEURL"), &RecordEntity::FILEURL},
    {QStringLiteral("USERID"), &RecordEntity::USERID},
    {QStringLiteral("DELETE_TIME"), &RecordEntity::DELETE_TIME},
    {QStringLiteral("REMAIN_TIME"), &RecordEntity::REMAIN_TIME},
    {QStringLiteral("SUMMARY"), &RecordEntity::SUMMARY},
};

// HAS_SUMMARY is listed because fromRow needs it; toColumnMap passes over it.
const IntColumn kIntColumns[] = {
    {QStringLiteral("FILESIZEMIC"), &RecordEntity::FILESIZEMIC},
    {QStringLiteral("FILESIZESPEAKER"), &RecordEntity::FILESIZESPEAKER},
    {QStringLiteral("FILESIZE"), &RecordEntity::FILESIZE},
    {QStringLiteral("FILESIZEMP3"), &RecordEntity::FILESIZEMP3},
    {QStringLiteral("DURATION"), &RecordEntity::DURATION},
    {QStringLiteral("UPLOADSTATE"), &RecordEntity::UPLOADSTATE},
    {QStringLiteral("RECORDTYPE"), &RecordEntity::RECORDTYPE},
    {QStringLiteral("CALLTYPE"), &RecordEntity::CALLTYPE},
    {QStringLiteral("HASROLESEPARATION"), &RecordEntity::HASROLESEPARATION},
    {QStringLiteral("ROLESIZE"), &RecordEntity::ROLESIZE},
    {QStringLiteral("ONLYRECORD"), &RecordEntity::ONLYRECORD},
    {QStringLiteral("LOCALUPLOADSTATE"), &RecordEntity::LOCALUPLOADSTATE},
    {QStringLiteral("DELETE_FLAG"), &RecordEntity::DELETE_FLAG},
    {QStringLiteral("TRANSFER_COUNT"), &RecordEntity::TRANSFER_COUNT},
    {QStringLiteral("HAS_SUMMARY"), &RecordEntity::HAS_SUMMARY},
    {QStringLiteral("RECYCLE_FLAG"), &RecordEntity::RECYCLE_FLAG},
};

// The columns the cloud record list keeps up to date (DELETE_TIME and REMAIN_TIME only when set).
const RecordTextColumn kSyncTextColumns[] = {
    {QStringLiteral("ID"), &RecordEntity::ID},
    {QStringLiteral("TITLE"), &RecordEntity::TITLE},
    {QStringLiteral("SUBTITLE"), &RecordEntity::SUBTITLE},
    {QStringLiteral("CREATETIME"), &RecordEntity::CREATETIME},
    {QStringLiteral("ADDRESS"), &RecordEntity::ADDRESS},
    {QStringLiteral("HEADSETMODEL"), &RecordEntity::HEADSETMODEL},
    {QStringLiteral("CATEGORYID"), &RecordEntity::CATEGORYID},
    {QStringLiteral("UPDATETIME"), &RecordEntity::UPDATETIME},
    {QStringLiteral("REMOTEID"), &RecordEntity::REMOTEID},
    {QStringLiteral("FILEURL"), &RecordEntity::FILEURL},
    {QStringLiteral("USERID"), &RecordEntity::USERID},
    {QStringLiteral("SUMMARY"), &RecordEntity::SUMMARY},
};

// Values such as FILESIZE, UPLOADSTATE and LOCALUPLOADSTATE are absent, so an update with the sync
// map leaves them as stored.
const IntColumn kSyncIntColumns[] = {
    {QStringLiteral("FILESIZEMP3"), &RecordEntity::FILESIZEMP3},
    {QStringLiteral("DURATION"), &RecordEntity::DURATION},
    {QStringLiteral("RECORDTYPE"), &RecordEntity::RECORDTYPE},
    {QStringLiteral("CALLTYPE"), &RecordEntity::CALLTYPE},
    {QStringLiteral("HASROLESEPARATION"), &RecordEntity::HASROLESEPARATION},
    {QStringLiteral("ROLESIZE"), &RecordEntity::ROLESIZE},
    {QStringLiteral("RECYCLE_FLAG"), &RecordEntity::RECYCLE_FLAG},
};

// Base 10 is fixed, so "010" gives 10 and not 8. Empty text, "3.5" and "3000000000", which is
// beyond a 32-bit int, all give 0.
int readInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void RecordEntity::fromRow(const RowMap &row)
{
    for (const RecordTextColumn &c : kRecordTextColumns)
        this->*c.field = row.value(c.name);
    for (const IntColumn &c : kIntColumns)
        this->*c.field = readInt(row.value(c.name));
}

void RecordEntity::toColumnMap(RowMap &map) const
{
    for (const RecordTextColumn &c : kRecordTextColumns)
        map.insert(c.name, this->*c.field);
    for (const IntColumn &c : kIntColumns) {
        // The member pointer identifies the column without comparing names. An entity whose
        // HAS_SUMMARY is still the default 0 would otherwise put 0 over a stored 1 when the whole
        // map is used in an update.
        if (c.field != &RecordEntity::HAS_SUMMARY)
            map.insert(c.name, QString::number(this->*c.field));
    }
}

// Entries are added or overwritten but not removed, so a map reused for a second record could
// still hold the first one's DELETE_TIME; pass an empty one.
void RecordEntity::toSyncColumnMap(RowMap &map) const
{
    for (const RecordTextColumn &c : kSyncTextColumns)
        map.insert(c.name, this->*c.field);
    for (const IntColumn &c : kSyncIntColumns)
        map.insert(c.name, QString::number(this->*c.field));
    // An empty time adds no key, so an update with this map keeps the stored value rather than
    // blanking it.
    if (!DELETE_TIME.isEmpty())
        map.insert(QStringLiteral("DELETE_TIME"), DELETE_TIME);
    if (!REMAIN_TIME.isEmpty())
        map.insert(QStringLiteral("REMAIN_TIME"), REMAIN_TIME);
}
