/*
 * Fills a recording's detail from the cloud reply in one pass. Plain fields are overwritten, while
 * the token, sentence and to-do lists are appended to; the elements of the last two are built by
 * CloudTextSection and CloudTodoSection.
 */
#include "CloudDetailEntity.h"

#include "cloud/entity/BeanJson.h"

void CloudDetailEntity::parse(QJsonObject result)
{
    address = BeanJson::text(result, "address");
    app_record_id = BeanJson::text(result, "app_record_id");
    business = BeanJson::text(result, "business");
    contact_name = BeanJson::text(result, "contact_name");
    headset_model = BeanJson::text(result, "headset_model");
    language = BeanJson::text(result, "language");
    const QStringList languageList = BeanJson::textList(result, "languages");
    // ["en","ja"] becomes "en,ja"; with no list, the single language is used, so language has to
    // be read before this line.
    languages = languageList.isEmpty() ? language : languageList.join(QLatin1Char(','));
    mobile = BeanJson::text(result, "mobile");
    record_id = BeanJson::text(result, "record_id");
    subtitle = BeanJson::text(result, "subtitle");
    title = BeanJson::text(result, "title");
    url = BeanJson::text(result, "url");
    category_id = BeanJson::text(result, "category_id");

    // Times, duration and file size are read as 64-bit numbers, because a 32-bit int ends at
    // 2147483647.
    create_time = BeanJson::int64(result, "create_time");
    duration = BeanJson::int64(result, "duration");
    file_size = BeanJson::int64(result, "file_size");
    update_time = BeanJson::int64(result, "update_time");
    record_type = BeanJson::int32(result, "record_type");
    call_type = BeanJson::int32(result, "call_type");
    has_role_separation = BeanJson::int32(result, "has_role_separation");
    had_offline = BeanJson::int32(result, "had_offline");
    need_offline = BeanJson::int32(result, "need_offline");
    only_record = BeanJson::int32(result, "only_record");
    role_size = BeanJson::int32(result, "role_size");
    state = BeanJson::int32(result, "state");
    transfer_count = BeanJson::int32(result, "transfer_count");

    // Parsing into an object that was already filled keeps the old entries in front, so a fresh
    // object is needed to get just this reply's lists.
    token_list.append(BeanJson::textList(result, "token_list"));
    BeanJson::appendItems(text_section_list, result, "text_section_list");
    summary = BeanJson::text(result, "summary");
    BeanJson::appendItems(todo_list, result, "todo_list");
}
