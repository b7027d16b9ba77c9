#pragma once

#include "ui/BasePopupDialog.h"

#include <QString>

// Confirms the deletion of one group: the cloud deletes it first, then its row goes from
// the store and its records lose the group, the dialog closes and sg_delete follows.
// Made per use: Cancel, like every way out, closes and deletes it. A reply that comes after
// the dialog is gone only does the store part. GUI thread only.
class RecordCategoryDeleteDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit RecordCategoryDeleteDialog(QWidget *parent = nullptr);

    void setCategoryId(QString id);
    void getView() override;

signals:
    void sg_delete(QString id);

private slots:
    void onConfirmDelete();

private:
    QString m_id;
    bool m_built = false;
};
