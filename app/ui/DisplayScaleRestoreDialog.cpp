#include "ui/DisplayScaleRestoreDialog.h"

DisplayScaleRestoreDialog::DisplayScaleRestoreDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("DisplayScaleRestoreDialog"));
    root->setFixedSize(400, 192);
}

void DisplayScaleRestoreDialog::getView() {}
