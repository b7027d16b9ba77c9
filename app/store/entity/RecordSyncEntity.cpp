/*
 * Turns a stored record and its sentences into the JSON body sent to the cloud. The constructor
 * copies and converts the values once, and toJson only reads the resulting fields, so a caller can
 * still change a field in between.
 */
#include "store/entity/RecordSyncEntity.h"

#include <QJsonArray>

// Times held as text are parsed here: CREATETIME and UPDATETIME become 0 when they are not base-10
// integers. The language text is kept whole and also as a list, so "zh,,en" gives the two entries
// "zh" and "en", and an empty text gives an empty list. fileSize comes from FILESIZEMP3, not
// FILESIZE.
RecordSyncEntity::RecordSyncEntity(RecordEntity r, QList<SentenceEntity> sentenceList)
    : ossId(r.OSSID),
      appRecordId(r.ID),
      fileSize(r.FILESIZEMP3),
      time(r.CREATETIME.toLongLong(nullptr, 10)),
      title(r.TITLE),
      subtitle(r.SUBTITLE),
      address(r.ADDRESS),
      mobile(r.MOBILE),
      contactName(r.contactName),
      language(r.LANGUAGE),
      languages(r.LANGUAGE.split(QLatin1Char(','), Qt::SkipEmptyParts)),
      headsetModel(r.HEADSETMODEL),
      duration(r.DURATION),
      recordType(r.RECORDTYPE),
      uploadState(r.UPLOADSTATE),
      callType(r.CALLTYPE),
      roleSeparation(r.HASROLESEPARATION),
      roleSize(r.ROLESIZE),
      onlyRecord(r.ONLYRECORD),
      categoryId(r.CATEGORYID),
      recordId(r.REMOTEID),
      updateTime(r.UPDATETIME.toLongLong(nullptr, 10)),
      business(r.BUSINESS)
{
    // Sentences are converted in list order, which is also their order in the JSON array.
    for (const SentenceEntity &sentence : sentenceList)
        sentences.append(SentenceSyncEntity(sentence));
}

QJsonObject RecordSyncEntity::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("oss_id"), ossId);
    json.insert(QStringLiteral("app_record_id"), appRecordId);
    json.insert(QStringLiteral("file_size"), fileSize);
    json.insert(QStringLiteral("call_record_time"), time);
    json.insert(QStringLiteral("call_record_title"), title);
    json.insert(QStringLiteral("call_record_subtitle"), subtitle);
    json.insert(QStringLiteral("address"), address);
    json.insert(QStringLiteral("mobile"), mobile);
    json.insert(QStringLiteral("contact_name"), contactName);
    json.insert(QStringLiteral("language"), language);
    json.insert(QStringLiteral("languages"), QJsonArray::fromStringList(languages));
    json.insert(QStringLiteral("headset_model"), headsetModel);
    json.insert(QStringLiteral("call_record_duration"), duration);
    json.insert(QStringLiteral("record_type"), recordType);
    json.insert(QStringLiteral("upload_state"), uploadState);
    json.insert(QStringLiteral("call_type"), callType);
    json.insert(QStringLiteral("has_role_separation"), roleSeparation);
    json.insert(QStringLiteral("role_size"), roleSize);
    json.insert(QStringLiteral("need_offline"), needOffline);
    json.insert(QStringLiteral("had_offline"), hadOffline);
    json.insert(QStringLiteral("only_record"), onlyRecord);
    json.insert(QStringLiteral("category_id"), categoryId);
    json.insert(QStringLiteral("record_id"), recordId);
    json.insert(QStringLiteral("update_time"), updateTime);
    json.insert(QStringLiteral("business"), business);
    QJsonArray details;
    for (const SentenceSyncEntity &sentence : sentences)
        details.append(sentence.toJson());
    // Without sentences this is an empty array, and the key is still present.
    json.insert(QStringLiteral("call_record_details"), details);
    return json;
}
