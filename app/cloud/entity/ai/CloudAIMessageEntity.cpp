/*
 * Reads one chat message from its JSON object: create_time as a 64-bit number, end and opt_type as
 * 8-bit ones, the rest as text. Parsing replaces all nine fields.
 */
#include "CloudAIMessageEntity.h"

#include "cloud/entity/BeanJson.h"

void CloudAIMessageEntity::parse(QJsonObject result)
{
    content = BeanJson::text(result, "content");
    create_time = BeanJson::int64(result, "create_time");
    end = BeanJson::int8(result, "end");
    message_id = BeanJson::text(result, "message_id");
    opt_type = BeanJson::int8(result, "opt_type");
    role = BeanJson::text(result, "role");
    todo_id = BeanJson::text(result, "todo_id");
    todo = BeanJson::text(result, "todo");
    topic_id = BeanJson::text(result, "topic_id");
}
