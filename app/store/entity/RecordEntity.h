#pragma once

#include "store/entity/RowMap.h"

#include <QMetaType>
#include <QString>

// One row of t_record: a recording with its files, languages, cloud ids and flags.
class RecordEntity
{
public:
    // Every column but IMGOSSID and IMGURL; integers read as base-10, 0 when not a number.
    void fromRow(const RowMap &row);
    // Every column the entity has, except HAS_SUMMARY, which only explicit updates change.
    void toColumnMap(RowMap &map) const;
    // The columns the cloud record list keeps up to date.
    void toSyncColumnMap(RowMap &map) const;

    QString ID;
    QString TITLE;
    QString SUBTITLE;
    QString CREATETIME;
    QString ENDTIME;
    QString FILEPATHMIC;
    int FILESIZEMIC = 0;
    QString FILEPATHSPEAKER;
    int FILESIZESPEAKER = 0;
    QString FILEPATH;
    int FILESIZE = 0;
    QString FILEPATHMP3;
    int FILESIZEMP3 = 0;
    QString ADDRESS;
    QString MOBILE;
    QString contactName; // sent to the cloud only
    QString LANGUAGE;
    QString MORELANGUAGE;
    QString TARLANGUAGE;
    QString HEADSETMODEL;
    int DURATION = 0;
    int UPLOADSTATE = 0;
    int RECORDTYPE = 0;
    int CALLTYPE = 0;
    int HASROLESEPARATION = 0;
    int ROLESIZE = 0;
    int ONLYRECORD = 0;
    QString CATEGORYID;
    QString UPDATETIME = QLatin1String("");
    QString UPDATETIMELOCAL = QLatin1String("");
    QString BUSINESS;
    QString REMOTEID;
    QString OSSID;
    QString TRANSOSSID;
    QString FILEURL;
    QString USERID;
    int LOCALUPLOADSTATE = 0;
    int DELETE_FLAG = 0;
    int TRANSFER_COUNT = 0;
    int HAS_SUMMARY = 0;
    int RECYCLE_FLAG = 0;
    QString DELETE_TIME;
    QString REMAIN_TIME;
    QString SUMMARY;
};

Q_DECLARE_METATYPE(RecordEntity)
