/*
 * Builds a confirmation of fixed size on the first getView() and reports the answer through
 * signals alone: the red button emits sg_confirmBase and then sg_delete, Cancel just hides the
 * dialog, and no record is touched here.
 */
#include "ui/material/DeleteRecordPopupDialog.h"

#include "ui/ClickLabel.h"
#include "ui/material/PopupButtonStyles.h"
#include "usage/OpcodeManager.h"

DeleteRecordPopupDialog::DeleteRecordPopupDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("DeleteRecordPopupDialog"));
    root->setFixedSize(400, 172);
}

void DeleteRecordPopupDialog::getView()
{
    // A second pass would put another pair of buttons into root, so repeat calls return at once.
    if (m_built)
        return;
    m_built = true;
    ClickLabel *cancel = PopupButtonStyles::label(tr("Cancel"), PopupButtonStyles::Grey, root);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Sets just a lower bound on the width, while the delete button is held at 50 by 32.
    cancel->setMinimumWidth(50);
    ClickLabel *confirm = PopupButtonStyles::label(tr("Delete"), PopupButtonStyles::Red, root);
    confirm->setObjectName(QStringLiteral("delete"));
    confirm->setFixedSize(50, 32);
    confirm->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PopupButtonStyles::confirmPanel(
        root, tr("Are you sure to delete the record?"), 32,
        tr("This record will be moved to the recycle bin and will be permanently deleted after 30 days."), 22, cancel,
        confirm);
    connect(cancel, &ClickLabel::clicked, this, &DeleteRecordPopupDialog::closePop);
    connect(confirm, &ClickLabel::clicked, this, [this] {
        emit sg_confirmBase();
        OpcodeManager::instance()->addEvent(QStringLiteral("K0064"));
        emit sg_delete();
        closePop();
    });
}

void DeleteRecordPopupDialog::closePop()
{
    hide();
}
