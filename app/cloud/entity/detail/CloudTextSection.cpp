/*
 * Reads one transcript sentence: its texts and ids, its start and end times, a summary flag and
 * the list of marked ranges.
 */
#include "CloudTextSection.h"

#include "cloud/entity/BeanJson.h"

void CloudTextSection::parse(QJsonObject result)
{
    content = BeanJson::text(result, "content");
    netstat = BeanJson::text(result, "netstat");
    paragraph_id = BeanJson::text(result, "paragraph_id");
    role_id = BeanJson::text(result, "role_id");
    role_name = BeanJson::text(result, "role_name");
    sentence_id = BeanJson::text(result, "sentence_id");
    sid = BeanJson::text(result, "sid");
    source = BeanJson::text(result, "source");
    source_language = BeanJson::text(result, "source_language");
    target_language = BeanJson::text(result, "target_language");
    translation = BeanJson::text(result, "translation");
    start_time = BeanJson::int64(result, "start_time");
    end_time = BeanJson::int64(result, "end_time");
    // A flag here, although CloudDetailEntity reads its own summary key as text.
    summary = BeanJson::flag(result, "summary");

    const QJsonArray marks = BeanJson::array(result, "mark_list");
    for (const QJsonValue &element : marks) {
        // An element that is not an object turns into an empty one and still adds a mark, so
        // mark_list gains one entry per array element.
        const QJsonObject mark = element.toObject();
        mark_list.append(MarkIndex(BeanJson::int32(mark, "begin_index"), BeanJson::int32(mark, "end_index")));
    }
}
