/*
 * Sets its size at construction but builds the panel on the first getView, and hands the decision
 * to restart to whoever listens to sg_confirm.
 */
#include "ui/setting/DisplayScaleChangeDialog.h"

#include "ui/DisplayScaleRestoreDialog.h"

#include <QPushButton>

DisplayScaleChangeDialog::DisplayScaleChangeDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("DisplayScaleChangeDialog"));
    root->setFixedSize(416, 200);
}

void DisplayScaleChangeDialog::getView()
{
    // A second run would put another panel and another pair of buttons into root.
    if (m_built)
        return;
    m_built = true;
    auto *cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *restart = new QPushButton(tr("Restart"));
    DisplayScaleRestoreDialog::buildPanel(root, tr("Restart program to apply changes"),
                                          tr("After changing the display ratio, you need to restart the program for "
                                             "the changes to take effect. Do you want to restart now?"),
                                          cancel, restart);
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    // Joined signal to signal: a press on Restart does not hide the pop-up here, that is left to
    // the receiver.
    connect(restart, &QPushButton::clicked, this, &DisplayScaleChangeDialog::sg_confirm);
}
