/*
 * Builds the unpair confirmation on the first getView and merely refreshes its title on later
 * calls, with m_title serving as the built flag. The name is read when getView runs, so setName
 * has to come before it.
 */
#include "ui/device/HeadsetPairDeleteDialog.h"

#include "ui/device/HeadsetConfirmButtons.h"

#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QPushButton>

HeadsetPairDeleteDialog::HeadsetPairDeleteDialog(QWidget *parent)
    : BasePopupDialog(parent)
{
}

void HeadsetPairDeleteDialog::getView()
{
    if (m_title) {
        m_title->setText(tr("Are you sure to unpair\"%1\"?").arg(m_name));
        // The count covers the whole sentence, not just the name. The untranslated text has 25
        // characters before a name is inserted, so it takes 44 px; a translation of 19 or fewer
        // takes 32.
        m_title->setFixedHeight(m_title->text().size() > 19 ? 44 : 32);
        return;
    }
    root->setFixedWidth(400);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    m_title = new QLabel(root);
    // Device names are outside data: with QLabel's automatic format, a name containing markup
    // could be rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(tr("Are you sure to unpair\"%1\"?").arg(m_name));
    m_title->setFixedWidth(304);
    m_title->setFixedHeight(m_title->text().size() > 19 ? 44 : 32);
    m_title->setProperty("class", QStringLiteral("t_16_m"));
    QFont font = m_title->font();
    font.setPixelSize(16);
    m_title->setFont(font);
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("color: #111111;background: rgba(0, 0, 0, 0);"));
    column->addWidget(m_title);
    column->addSpacing(8);

    auto *message = new QLabel(tr("After the device is unpaired, it cannot be connected to the earbuds. To connect to this "
                                  "device, pair the earbuds with this device again."),
                               root);
    message->setMinimumHeight(44);
    message->setWordWrap(true);
    message->setProperty("class", QStringLiteral("t_14"));
    message->setStyleSheet(QStringLiteral("color: #333333;"));
    column->addWidget(message);
    column->addSpacing(32);

    HeadsetConfirmButtons buttons(root, this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    column->addLayout(buttons.row);
    connect(m_ok, &QPushButton::clicked, this, &HeadsetPairDeleteDialog::sg_confirm);
}
