#pragma once

#include "ui/BasePopupDialog.h"

#include <QString>

class QPushButton;

// Asks before a pairing of the dongle is deleted: "Delete" emits sg_deletePair, "Cancel"
// closes. Made per use; closing deletes it.
class PairDeletePopupDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit PairDeletePopupDialog(QWidget *parent = nullptr);

    void setName(const QString &name) { m_name = name; }
    void getView() override;

    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void sg_deletePair();

private:
    QString m_name;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
};
