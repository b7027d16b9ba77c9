/*
 * Turns the cloud's detail of one record into database rows and hands them to the store in a
 * single call. of() does the conversion and touches no database, so store() works on a complete
 * set. Sentences are tied to the local record id, while to-dos are tied to the cloud id, which is
 * why both ids are passed all the way through.
 */
#include "sync/offline/CloudDetailRows.h"

#include "cloud/entity/detail/CloudDetailEntity.h"
#include "store/db/Dbmanager.h"

SentenceEntity CloudDetailRows::sentenceOf(const CloudTextSection &section, const QString &recordId,
                                           const QString &contactName)
{
    SentenceEntity s;
    s.SENTENCEID = section.sentence_id;
    s.RECORDID = recordId;
    // The record id is part of the key, so equal sentence ids in two records do not clash: record
    // "r1" and sentence "7" give "r1_7".
    s.ID = recordId + QLatin1Char('_') + section.sentence_id;
    s.PARAGRAPHID = section.paragraph_id;
    s.STARTTIME = QString::number(section.start_time);
    s.ENDTIME = QString::number(section.end_time);
    s.ROLEID = section.role_id;
    // A sentence without a speaker name gets the contact name of the whole record.
    s.ROLENAME = section.role_name.isEmpty() ? contactName : section.role_name;
    s.CONTENT = section.content;
    s.WP = QStringLiteral("n");
    s.SUMMARY = section.summary;
    s.SOURCE = section.source;
    s.SESSIONID = section.sid;
    s.SRCLANGUAGE = section.source_language;
    s.TARLANGUAGE = section.target_language;
    s.TRANSLATION = section.translation;
    s.marks = section.mark_list;
    return s;
}

RecordTodoEntity CloudDetailRows::todoOf(const CloudTodoSection &item, const QString &cloudId, const QString &parentId)
{
    RecordTodoEntity t;
    t.RECORDREMOTEID = cloudId;
    t.ID = item.id;
    t.PID = parentId;
    t.TEXT = item.text.trimmed();
    t.CHECKED = item.check;
    t.SORT = item.sort;
    return t;
}

CloudDetailRows CloudDetailRows::of(const CloudDetailEntity &detail, const QString &recordId, const QString &cloudId)
{
    CloudDetailRows rows;
    for (const CloudTextSection &section : detail.text_section_list)
        rows.sentences.append(sentenceOf(section, recordId, detail.contact_name));
    // Two levels are kept: item "a" with sub-items "b" and "c" gives a, b, c, where a has an empty
    // PID and the others have "a".
    for (const CloudTodoSection &item : detail.todo_list) {
        rows.todos.append(todoOf(item, cloudId, QString()));
        for (const CloudTodoSection &sub : item.sub_list)
            rows.todos.append(todoOf(sub, cloudId, item.id));
    }
    // Both time columns get the server's time, so they are equal after a fetch.
    const QString updateTime = QString::number(detail.update_time);
    rows.record = RowMap{
        {QStringLiteral("UPDATETIME"), updateTime},
        {QStringLiteral("UPDATETIMELOCAL"), updateTime},
        {QStringLiteral("TITLE"), detail.title},
        {QStringLiteral("SUBTITLE"), detail.subtitle},
        {QStringLiteral("LANGUAGE"), detail.languages},
        {QStringLiteral("ONLYRECORD"), QString::number(detail.only_record)},
        {QStringLiteral("TRANSFER_COUNT"), QString::number(detail.transfer_count)},
        {QStringLiteral("FILEURL"), detail.url},
        {QStringLiteral("CATEGORYID"), detail.category_id},
        {QStringLiteral("SUMMARY"), detail.summary},
    };
    return rows;
}

bool CloudDetailRows::store(const QString &connection, const QString &recordId, const QString &cloudId) const
{
    return Dbmanager::instance()->recordDAO(connection, false).replaceDetail(recordId, record, sentences, cloudId, todos);
}
