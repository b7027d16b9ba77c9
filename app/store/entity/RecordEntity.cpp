#include "store/entity/RecordEntity.h"

namespace {

struct TextColumn
{
    const char *name;
    QString RecordEntity::*field;
};

struct IntColumn
{
    const char *name;
    int RecordEntity::*field;
};

const TextColumn kTextColumns[] = {
    {"ID", &RecordEntity::ID},
    {"TITLE", &RecordEntity::TITLE},
    {"SUBTITLE", &RecordEntity::SUBTITLE},
    {"CREATETIME", &RecordEntity::CREATETIME},
    {"ENDTIME", &RecordEntity::ENDTIME},
    {"FILEPATHMIC", &RecordEntity::FILEPATHMIC},
    {"FILEPATHSPEAKER", &RecordEntity::FILEPATHSPEAKER},
    {"FILEPATH", &RecordEntity::FILEPATH},
    {"FILEPATHMP3", &RecordEntity::FILEPATHMP3},
    {"ADDRESS", &RecordEntity::ADDRESS},
    {"MOBILE", &RecordEntity::MOBILE},
    {"LANGUAGE", &RecordEntity::LANGUAGE},
    {"MORELANGUAGE", &RecordEntity::MORELANGUAGE},
    {"TARLANGUAGE", &RecordEntity::TARLANGUAGE},
    {"HEADSETMODEL", &RecordEntity::HEADSETMODEL},
    {"CATEGORYID", &RecordEntity::CATEGORYID},
    {"UPDATETIME", &RecordEntity::UPDATETIME},
    {"UPDATETIMELOCAL", &RecordEntity::UPDATETIMELOCAL},
    {"BUSINESS", &RecordEntity::BUSINESS},
    {"REMOTEID", &RecordEntity::REMOTEID},
    {"OSSID", &RecordEntity::OSSID},
    {"TRANSOSSID", &RecordEntity::TRANSOSSID},
    {"FILEURL", &RecordEntity::FILEURL},
    {"USERID", &RecordEntity::USERID},
    {"DELETE_TIME", &RecordEntity::DELETE_TIME},
    {"REMAIN_TIME", &RecordEntity::REMAIN_TIME},
    {"SUMMARY", &RecordEntity::SUMMARY},
};

const IntColumn kIntColumns[] = {
    {"FILESIZEMIC", &RecordEntity::FILESIZEMIC},
    {"FILESIZESPEAKER", &RecordEntity::FILESIZESPEAKER},
    {"FILESIZE", &RecordEntity::FILESIZE},
    {"FILESIZEMP3", &RecordEntity::FILESIZEMP3},
    {"DURATION", &RecordEntity::DURATION},
    {"UPLOADSTATE", &RecordEntity::UPLOADSTATE},
    {"RECORDTYPE", &RecordEntity::RECORDTYPE},
    {"CALLTYPE", &RecordEntity::CALLTYPE},
    {"HASROLESEPARATION", &RecordEntity::HASROLESEPARATION},
    {"ROLESIZE", &RecordEntity::ROLESIZE},
    {"ONLYRECORD", &RecordEntity::ONLYRECORD},
    {"LOCALUPLOADSTATE", &RecordEntity::LOCALUPLOADSTATE},
    {"DELETE_FLAG", &RecordEntity::DELETE_FLAG},
    {"TRANSFER_COUNT", &RecordEntity::TRANSFER_COUNT},
    {"HAS_SUMMARY", &RecordEntity::HAS_SUMMARY},
    {"RECYCLE_FLAG", &RecordEntity::RECYCLE_FLAG},
};

// The columns the cloud record list keeps up to date (DELETE_TIME and REMAIN_TIME only when set).
const TextColumn kSyncTextColumns[] = {
    {"ID", &RecordEntity::ID},
    {"TITLE", &RecordEntity::TITLE},
    {"SUBTITLE", &RecordEntity::SUBTITLE},
    {"CREATETIME", &RecordEntity::CREATETIME},
    {"ADDRESS", &RecordEntity::ADDRESS},
    {"HEADSETMODEL", &RecordEntity::HEADSETMODEL},
    {"CATEGORYID", &RecordEntity::CATEGORYID},
    {"UPDATETIME", &RecordEntity::UPDATETIME},
    {"REMOTEID", &RecordEntity::REMOTEID},
    {"FILEURL", &RecordEntity::FILEURL},
    {"USERID", &RecordEntity::USERID},
    {"SUMMARY", &RecordEntity::SUMMARY},
};

const IntColumn kSyncIntColumns[] = {
    {"FILESIZEMP3", &RecordEntity::FILESIZEMP3},
    {"DURATION", &RecordEntity::DURATION},
    {"RECORDTYPE", &RecordEntity::RECORDTYPE},
    {"CALLTYPE", &RecordEntity::CALLTYPE},
    {"HASROLESEPARATION", &RecordEntity::HASROLESEPARATION},
    {"ROLESIZE", &RecordEntity::ROLESIZE},
    {"RECYCLE_FLAG", &RecordEntity::RECYCLE_FLAG},
};

int readInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void RecordEntity::fromRow(const RowMap &row)
{
    for (const TextColumn &c : kTextColumns)
        this->*c.field = row.value(QLatin1String(c.name));
    for (const IntColumn &c : kIntColumns)
        this->*c.field = readInt(row.value(QLatin1String(c.name)));
}

void RecordEntity::toColumnMap(RowMap &map) const
{
    for (const TextColumn &c : kTextColumns)
        map.insert(QLatin1String(c.name), this->*c.field);
    for (const IntColumn &c : kIntColumns) {
        if (c.field != &RecordEntity::HAS_SUMMARY)
            map.insert(QLatin1String(c.name), QString::number(this->*c.field));
    }
}

void RecordEntity::toSyncColumnMap(RowMap &map) const
{
    for (const TextColumn &c : kSyncTextColumns)
        map.insert(QLatin1String(c.name), this->*c.field);
    for (const IntColumn &c : kSyncIntColumns)
        map.insert(QLatin1String(c.name), QString::number(this->*c.field));
    if (!DELETE_TIME.isEmpty())
        map.insert(QStringLiteral("DELETE_TIME"), DELETE_TIME);
    if (!REMAIN_TIME.isEmpty())
        map.insert(QStringLiteral("REMAIN_TIME"), REMAIN_TIME);
}
