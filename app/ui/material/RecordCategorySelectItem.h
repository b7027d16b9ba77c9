#pragma once

#include "store/entity/RecordCategoryEntity.h"

#include <QString>
#include <QWidget>

class QLabel;

// One group row of the move-to-group dialog: a check mark and the group's name.
class RecordCategorySelectItem : public QWidget
{
    Q_OBJECT
public:
    explicit RecordCategorySelectItem(QWidget *parent = nullptr);

    // Shows the group's name; the mark shows when its id is markedId.
    void setCategory(const RecordCategoryEntity &category, const QString &markedId);
    void setChecked(bool checked);
    QString categoryId() const { return m_id; }

private:
    QString m_id;
    QLabel *m_check = nullptr;
    QLabel *m_name = nullptr;
};
