/*
 * Fills the base dialog's root panel with a two-button question and turns the answer into a
 * signal; it drops no edits itself, which is left to whoever is connected to sg_confirm.
 */
#include "ui/material/DetailEditExitDialog.h"

#include "ui/material/PopupButtonStyles.h"

#include <QLayout>
#include <QPushButton>

DetailEditExitDialog::DetailEditExitDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("DetailEditExitDialog"));
    root->setFixedSize(400, 172);
}

void DetailEditExitDialog::getView()
{
    // A root that already has a layout counts as built, so a repeated call adds no second pair of
    // buttons.
    if (root->layout())
        return;
    QPushButton *cancel =
        PopupButtonStyles::push(tr("Cancel"), QStringLiteral("setting_login_out"), PopupButtonStyles::PlainPush, root);
    QPushButton *confirm =
        PopupButtonStyles::push(tr("Exit"), QStringLiteral("dialog_login_out"), PopupButtonStyles::RedPush, root);
    confirm->setDefault(true);
    PopupButtonStyles::confirmPanel(root, tr("Exit edit mode?"), 0,
                                    tr("After you exit the edit mode, the modified content will not be saved."), 32,
                                    cancel, confirm);
    connect(cancel, &QPushButton::clicked, this, &DetailEditExitDialog::closePop);
    // The signal goes out before closePop, because closing also deletes the dialog.
    connect(confirm, &QPushButton::clicked, this, [this] {
        emit sg_confirm();
        closePop();
    });
}
