#pragma once

#include <QMetaType>
#include <QString>

// One row of t_record_category: a category (group) of the user's records.
class RecordCategoryEntity
{
public:
    QString CATEGORY_ID; // empty for the all-records group
    QString CATEGORY_NAME;
    QString CREATE_TIME;
    QString USERID;
    int COUNT = 0;
    int SORT = 0;
};

Q_DECLARE_METATYPE(RecordCategoryEntity)
