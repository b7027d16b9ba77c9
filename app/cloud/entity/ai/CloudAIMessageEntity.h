#pragma once

#include "cloud/entity/BaseEntity.h"

// One message of the follow-up chat on a to-do.
class CloudAIMessageEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString content;
    qint64 create_time = 0;
    qint8 end = 0;
    QString message_id;
    qint8 opt_type = 0;
    QString role;
    QString todo_id;
    QString todo;
    QString topic_id;
};
