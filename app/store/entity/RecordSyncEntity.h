/*
 * Declares a record in the form the cloud calls take, filled by the constructor from stored
 * entities and written out by toJson.
 */
#pragma once

#include "store/entity/RecordEntity.h"
#include "store/entity/SentenceSyncEntity.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// The body of the cloud's record sync and content update calls.
class RecordSyncEntity
{
public:
    RecordSyncEntity(RecordEntity record, QList<SentenceEntity> sentences);

    QJsonObject toJson() const;

    QString ossId;
    QString appRecordId;
    qint64 fileSize = 0;
    qint64 time = 0;
    QString title;
    QString subtitle;
    QString address;
    QString mobile;
    QString contactName;
    QString language;
    // The entries of language, split at commas.
    QStringList languages;
    QString headsetModel;
    qint64 duration = 0;
    int recordType = 0;
    int uploadState = 0;
    int callType = 0;
    int roleSeparation = 0;
    int roleSize = 0;
    // This and hadOffline are not filled from the record; they stay 0 unless set after
    // construction.
    int needOffline = 0;
    int hadOffline = 0;
    int onlyRecord = 0;
    QString categoryId;
    // The cloud id (REMOTEID); appRecordId holds the local one.
    QString recordId;
    qint64 updateTime = 0;
    QString business;
    QList<SentenceSyncEntity> sentences;
};
