#include "ui/UpdateTransferGradeDialog.h"

UpdateTransferGradeDialog::UpdateTransferGradeDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("UpdateTransferGradeDialog"));
    root->setFixedSize(400, 240);
}

void UpdateTransferGradeDialog::getView() {}

bool UpdateTransferGradeDialog::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}
