/*
 * Builds a fixed-size disconnect confirmation once, taking its button row from
 * HeadsetConfirmButtons and forwarding the OK click as sg_confirm. Nothing is disconnected here;
 * that is up to whoever receives the signal.
 */
#include "ui/device/HeadsetPairDisconnectDialog.h"

#include "ui/device/HeadsetConfirmButtons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

HeadsetPairDisconnectDialog::HeadsetPairDisconnectDialog(QWidget *parent)
    : BasePopupDialog(parent)
{
}

void HeadsetPairDisconnectDialog::getView()
{
    // m_ok doubles as the built flag: it is null until the first build, and a second pass would
    // add duplicate widgets to root.
    if (m_ok)
        return;
    root->setFixedSize(400, 172);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto *title = new QLabel(tr("Are you sure to disconnect?"), root);
    title->setProperty("class", QStringLiteral("t_16_m"));
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(8);
    auto *message = new QLabel(tr("After disconnection, Quillor cannot record."), root);
    message->setProperty("class", QStringLiteral("t_14"));
    message->setStyleSheet(QStringLiteral("color: #333333;"));
    column->addWidget(message);
    column->addSpacing(32);

    HeadsetConfirmButtons buttons(root, this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    column->addLayout(buttons.row);
    connect(m_ok, &QPushButton::clicked, this, &HeadsetPairDisconnectDialog::sg_confirm);
}
