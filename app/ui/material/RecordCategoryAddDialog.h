#pragma once

#include "ui/BasePopupDialog.h"

class ClickLabel;
class QLabel;
class QLineEdit;

// The create-group pop-up: a name of at most 9 characters, sent as typed to the cloud;
// the cloud's new group is stored and announced by sg_createSucc, after which the dialog
// closes. Made per use and deleted when closed; a reply that comes after that still stores
// the group and touches nothing of the dialog. GUI thread only.
class RecordCategoryAddDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit RecordCategoryAddDialog(QWidget *parent = nullptr);

    void getView() override;
    // Checks the name and sends the create request; an empty name only shows the error.
    void createCategory();

    // Set by the opener: true from the record list, false from the move-to-group dialog.
    bool fromRecordList = false;

    static constexpr int MaxNameLength = 9;

signals:
    void sg_createSucc(QString categoryId);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The reply's part that does not need the dialog; false on a refusal, with its desc.
    static bool storeReply(const QByteArray &data, QString &desc, QString &categoryId);

    QLineEdit *m_name = nullptr;
    ClickLabel *m_clear = nullptr;
    QLabel *m_error = nullptr;
};
