/*
 * Collects categories over one or more replies; a fresh list needs a new bean or a cleared
 * data_list.
 */
#pragma once

#include "CloudRecordCategoryEntity.h"

#include "cloud/entity/BaseEntity.h"

#include <QList>

// The user's categories. Parsing appends.
class CloudRecordCategoryListBean final : public BaseEntity
{
public:
    void parse(QJsonObject result) override;

    QList<CloudRecordCategoryEntity> data_list;
};
