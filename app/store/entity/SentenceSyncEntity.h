/*
 * Holds a sentence with its times, paragraph and role as numbers, filled from a SentenceEntity and
 * written to JSON by toJson.
 */
#pragma once

#include "store/entity/SentenceEntity.h"

#include <QJsonObject>

// A sentence as it travels inside the cloud record JSON.
class SentenceSyncEntity
{
public:
    explicit SentenceSyncEntity(SentenceEntity sentence);

    QJsonObject toJson() const;

    QString sentenceId;
    int paragraphId = 0;
    qint64 startTime = 0;
    qint64 endTime = 0;
    int roleId = 0;
    QString content;
    bool summary = false;
    // Not filled by the constructor; toJson writes whatever is set here.
    QString netstat = QLatin1String("");
    QString sourceLanguage;
    QString targetLanguage;
    QString translation;
    QString source;
    QString sid;
    QString roleName;
    QList<MarkIndex> marks;
};
