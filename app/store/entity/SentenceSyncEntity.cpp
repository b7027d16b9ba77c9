/*
 * Converts a sentence row, whose numbers are held as text, into typed fields that toJson then
 * writes out under snake_case keys.
 */
#include "store/entity/SentenceSyncEntity.h"

#include <QJsonArray>

// The numeric columns are parsed as decimal, and malformed text becomes 0 without an error: a
// PARAGRAPHID of "12" gives 12, "x" gives 0. netstat has no source column and keeps its default.
SentenceSyncEntity::SentenceSyncEntity(SentenceEntity s)
    : sentenceId(s.SENTENCEID),
      paragraphId(s.PARAGRAPHID.toInt(nullptr, 10)),
      startTime(s.STARTTIME.toLongLong(nullptr, 10)),
      endTime(s.ENDTIME.toLongLong(nullptr, 10)),
      roleId(s.ROLEID.toInt(nullptr, 10)),
      content(s.CONTENT),
      summary(s.SUMMARY),
      sourceLanguage(s.SRCLANGUAGE),
      targetLanguage(s.TARLANGUAGE),
      translation(s.TRANSLATION),
      source(s.SOURCE),
      sid(s.SESSIONID),
      roleName(s.ROLENAME),
      marks(s.marks)
{
}

QJsonObject SentenceSyncEntity::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("sentence_id"), sentenceId);
    json.insert(QStringLiteral("paragraph_id"), paragraphId);
    json.insert(QStringLiteral("start_time"), startTime);
    json.insert(QStringLiteral("end_time"), endTime);
    json.insert(QStringLiteral("role_id"), roleId);
    json.insert(QStringLiteral("content"), content);
    json.insert(QStringLiteral("summary"), summary);
    json.insert(QStringLiteral("netstat"), netstat);
    json.insert(QStringLiteral("source_language"), sourceLanguage);
    json.insert(QStringLiteral("target_language"), targetLanguage);
    json.insert(QStringLiteral("translation"), translation);
    json.insert(QStringLiteral("source"), source);
    json.insert(QStringLiteral("sid"), sid);
    json.insert(QStringLiteral("role_name"), roleName);
    // The array is written even when there are no marks, so the mark_list key is present in every
    // object.
    QJsonArray markList;
    for (const MarkIndex &mark : marks) {
        QJsonObject m;
        m.insert(QStringLiteral("begin_index"), mark.begin);
        m.insert(QStringLiteral("end_index"), mark.end);
        markList.append(m);
    }
    json.insert(QStringLiteral("mark_list"), markList);
    return json;
}
