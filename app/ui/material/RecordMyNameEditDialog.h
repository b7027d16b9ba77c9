#pragma once

#include "ui/BasePopupDialog.h"

class QLineEdit;

// The pop-up that changes the user's own speaker name in the cloud account. The name is
// stored only after the cloud accepted it; a refusal shows the cloud's text and keeps the
// dialog open. Deleted when closed; a reply after that touches nothing. GUI thread only.
class RecordMyNameEditDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit RecordMyNameEditDialog(QWidget *parent = nullptr);

    void setName(QString name);
    void getView() override;
    // Sends the typed name; an empty one is only logged.
    void submit();

signals:
    void sg_editSucc();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_name;
    QLineEdit *m_nameEdit = nullptr;
};
