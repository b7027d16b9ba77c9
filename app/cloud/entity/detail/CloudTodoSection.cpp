/*
 * Reads a to-do and its direct sub-items, sharing readOwnFields between the two levels.
 */
#include "CloudTodoSection.h"

#include "cloud/entity/BeanJson.h"

void CloudTodoSection::parse(QJsonObject result)
{
    readOwnFields(result);
    const QJsonArray children = BeanJson::array(result, "sub_list");
    for (const QJsonValue &element : children) {
        CloudTodoSection child;
        // Calling readOwnFields instead of parse stops the descent here, so a child's sub_list
        // stays empty.
        child.readOwnFields(element.toObject());
        sub_list.append(child);
    }
}

void CloudTodoSection::readOwnFields(const QJsonObject &object)
{
    id = BeanJson::text(object, "id");
    text = BeanJson::text(object, "text");
    check = BeanJson::flagIsOne(object, "check");
    sort = BeanJson::int16(object, "sort");
}
