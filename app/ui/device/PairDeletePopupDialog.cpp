/*
 * Asks for confirmation before a pairing is deleted, in a panel built on the first getView. The
 * Delete click is only forwarded as sg_deletePair, so the receiver both removes the pairing and
 * closes the dialog.
 */
#include "ui/device/PairDeletePopupDialog.h"

#include "ui/device/DeviceDialogParts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>


PairDeletePopupDialog::PairDeletePopupDialog(QWidget *parent)
    : BasePopupDialog(parent)
{
}

void PairDeletePopupDialog::getView()
{
    // m_delete doubles as the built flag. The name is put into the message during the one build,
    // so setName must be called before it; a later name would not show.
    if (m_delete)
        return;
    root->setFixedSize(352, 216);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    QLabel *title = deviceDialogText(root, tr("Delete pairing relationship"), "t_16_m", "#111111");
    title->setFixedHeight(32);
    column->addWidget(title);
    column->addSpacing(8);
    QLabel *message = deviceDialogText(
            root, tr("After the pairing relationship is deleted, it cannot automatically connect to\"%1\"").arg(m_name), "t_14", "#333333");
    message->setWordWrap(true);
    column->addWidget(message);
    column->addSpacing(8);
    column->addWidget(deviceDialogText(root, tr("Are you sure to delete it?"), "t_14", "#333333"));
    column->addSpacing(32);

    auto *buttons = new QHBoxLayout;
    // Inside the side margins 352 - 48 = 304 px remain. The right margin of 188 leaves 116,
    // exactly two 50 px buttons and the 16 px gap, which keeps them at the left.
    buttons->setContentsMargins(0, 0, 188, 0);
    buttons->setSpacing(16);
    m_delete = new QPushButton(tr("Delete"), root);
    m_delete->setFixedSize(50, 32);
    m_delete->setProperty("class", QStringLiteral("t_13"));
    m_delete->setStyleSheet(QStringLiteral("QPushButton{color: rgb(244, 244, 244); background: #DF3B3B; border-radius: 6px;}"));
    m_cancel = new QPushButton(tr("Cancel"), root);
    m_cancel->setFixedSize(50, 32);
    m_cancel->setProperty("class", QStringLiteral("t_13"));
    m_cancel->setStyleSheet(QStringLiteral(
            "QPushButton{color: rgb(17, 17, 17); background: rgba(0, 0, 0, 0); border: 0.5px solid rgba(0, 0, 0, 0.12); border-radius: 6px;}"));
    buttons->addWidget(m_delete);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);

    connect(m_delete, &QPushButton::clicked, this, &PairDeletePopupDialog::sg_deletePair);
    connect(m_cancel, &QPushButton::clicked, this, &PairDeletePopupDialog::closePop);
}
