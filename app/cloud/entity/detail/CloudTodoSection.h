#pragma once

#include "cloud/entity/BaseEntity.h"

#include <QList>

// One to-do of a record detail with its sub-items; the tree has at most two levels.
class CloudTodoSection final : public BaseEntity
{
public:
    // Reads the item and its sub-items; the sub-items' own sub_list is not read.
    void parse(QJsonObject result) override;

    QString id;
    QString text;
    bool check = false; // only the number 1 checks
    qint16 sort = 0;
    QList<CloudTodoSection> sub_list; // appended to

private:
    void readOwnFields(const QJsonObject &object);
};
