/*
 * Holds one recording's detail as public fields that parse fills, with its transcript sentences
 * and to-dos nested as values.
 */
#pragma once

#include "CloudTextSection.h"
#include "CloudTodoSection.h"

#include "cloud/entity/BaseEntity.h"

#include <QList>
#include <QStringList>

// Everything the cloud knows about one recording. Parsing appends to the lists.
class CloudDetailEntity final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QString address;
    QString app_record_id;
    QString business;
    QString contact_name;
    QString headset_model;
    QString language;
    QString languages; // the "languages" array joined with ",", or language
    QString mobile;
    QString record_id;
    QString subtitle;
    QString title;
    QString url;
    QString category_id;
    // The initialisers matter: without them the numbers would be indeterminate until parse ran,
    // whereas a QString starts empty by itself.
    qint64 create_time = 0;
    qint64 duration = 0;
    qint64 file_size = 0;
    qint64 update_time = 0;
    int record_type = 0;
    int call_type = 0;
    int has_role_separation = 0;
    int had_offline = 0;
    int need_offline = 0;
    int only_record = 0;
    int role_size = 0;
    int state = 0;
    int transfer_count = 0;
    QStringList token_list;
    // Elements are held by value, so copying the entity copies its sentences too; Qt shares the
    // list data until one copy changes.
    QList<CloudTextSection> text_section_list;
    QString summary;
    QList<CloudTodoSection> todo_list;
};
