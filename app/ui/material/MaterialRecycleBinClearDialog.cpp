/*
 * Fills the popup's fixed 400 by 172 root with a question, a warning and two buttons, and reports
 * a confirmed choice by signal.
 */
#include "ui/material/MaterialRecycleBinClearDialog.h"

#include "ui/material/PopupButtonStyles.h"

#include <QLayout>
#include <QPushButton>

MaterialRecycleBinClearDialog::MaterialRecycleBinClearDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("MaterialRecycleBinClearDialog"));
    root->setFixedSize(400, 172);
}

void MaterialRecycleBinClearDialog::getView()
{
    // An existing layout means the content is built, so a repeated call adds no second set of
    // buttons.
    if (root->layout())
        return;
    QPushButton *cancel =
        PopupButtonStyles::push(tr("Cancel"), QStringLiteral("dialog-cancel"), PopupButtonStyles::PlainPush, root);
    QPushButton *confirm =
        PopupButtonStyles::push(tr("Empty"), QStringLiteral("dialog-confirm"), PopupButtonStyles::RedPush, root);
    confirm->setDefault(true);
    PopupButtonStyles::confirmPanel(
        root, tr("Are you sure to empty Trash?"), 0,
        tr("If so, all records in the recycle bin are permanently deleted and this operation cannot be undone."), 32,
        cancel, confirm);
    connect(cancel, &QPushButton::clicked, this, &MaterialRecycleBinClearDialog::closePop);
    // The signal follows closePop, so the dialog object must still exist when that call returns.
    connect(confirm, &QPushButton::clicked, this, [this] {
        closePop();
        emit sg_clear();
    });
}
