#pragma once

#include "store/entity/RecordCategoryEntity.h"
#include "ui/BasePopupDialog.h"

#include <QList>

class WheelListWidget;

// The manage-groups pop-up: one row per group in the stored order (All records first,
// without buttons). A move swaps two rows' contents and sends the new order to the cloud;
// renaming and deleting happen in the rows. After a deletion the rows are built again and
// sg_delete tells the record list. Deleted when closed; GUI thread only.
class RecordCategoryManageDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit RecordCategoryManageDialog(QWidget *parent = nullptr);

    void getView() override;
    // Builds one row per kept group.
    void updateList();

    static constexpr int RowHeight = 40;

signals:
    void sg_delete(QString id);

private slots:
    void onDelete(QString id);
    void onSort(QString id, bool up);

private:
    WheelListWidget *m_list = nullptr;
    QList<RecordCategoryEntity> m_categories;
};
