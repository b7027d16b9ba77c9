/*
 * Asks before a permanent deletion and leaves the deleting to whoever receives sg_delete;
 * getView() fills root once, and both buttons end in closePop(), which hides the dialog and keeps
 * its widgets and connections for the next showing.
 */
#include "ui/material/DeleteRecycleRecordDialog.h"

#include "ui/ClickLabel.h"
#include "ui/material/PopupButtonStyles.h"
#include "usage/OpcodeManager.h"

DeleteRecycleRecordDialog::DeleteRecycleRecordDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("DeleteRecycleRecordDialog"));
    root->setFixedSize(400, 172);
}

void DeleteRecycleRecordDialog::getView()
{
    if (m_built)
        return;
    m_built = true;
    ClickLabel *cancel = PopupButtonStyles::label(tr("Cancel"), PopupButtonStyles::Grey, root);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Both buttons are held at 50 by 32, so a longer translated caption does not widen them.
    cancel->setFixedSize(50, 32);
    ClickLabel *confirm = PopupButtonStyles::label(tr("Delete"), PopupButtonStyles::Red, root);
    confirm->setObjectName(QStringLiteral("delete"));
    confirm->setFixedSize(50, 32);
    confirm->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PopupButtonStyles::confirmPanel(root, tr("Are you sure to delete the record?"), 32,
                                    tr("The file will be permanently deleted and this operation cannot be undone."), 32,
                                    cancel, confirm);
    connect(cancel, &ClickLabel::clicked, this, &DeleteRecycleRecordDialog::closePop);
    // Directly connected slots run inside each emit, so the receiver of sg_delete has returned
    // before closePop() hides the dialog.
    connect(confirm, &ClickLabel::clicked, this, [this] {
        emit sg_confirmBase();
        OpcodeManager::instance()->addEvent(QStringLiteral("K0018"));
        emit sg_delete();
        closePop();
    });
}

void DeleteRecycleRecordDialog::closePop()
{
    hide();
}
