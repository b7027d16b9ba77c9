/*
 * Builds a confirmation panel inside the base dialog's root and reports the user's choice by
 * signals. Cancel goes straight to closePop; OK goes through onOk, which may call closePop too.
 * The two public flags are read at the time of the click, so an owner can set them at any point
 * before it. The texts from the constructor are defaults that setTexts replaces.
 */
#include "ui/BasePopDialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

BasePopDialog::BasePopDialog(QWidget *parent) : BasePopupDialog(parent)
{
    // The 24 px margins leave 124 of the 172 px. The OK button takes 32 and the two fixed gaps 16,
    // so 76 remain for title and message; longer texts need setPopSize.
    root->setFixedSize(400, 172);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(24, 24, 24, 24);

    m_title = new QLabel(root);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(tr("Connect to another device"));
    m_title->setProperty("class", "t_16_m");
    m_title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(m_title);
    column->addSpacing(8);

    m_message = new QLabel(root);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setText(tr("The earbuds will be disconnected and then connected to\"%1\".").arg(QString()));
    m_message->setProperty("class", "t_14");
    m_message->setStyleSheet(QStringLiteral("color: #333333;"));
    // Clear of the close icon in the panel's top-right corner.
    m_message->setContentsMargins(0, 0, 32, 0);
    column->addWidget(m_message);
    // At least 8 px above the buttons, 32 where the message leaves room: a long message in a
    // fixed panel takes the room rather than being cut.
    column->addSpacing(8);
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_cancel = new QPushButton(tr("Cancel"), root);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setProperty("class", "t_13");
    m_cancel->setFlat(false);
    m_cancel->setDefault(false);
    m_cancel->setStyleSheet(QStringLiteral(
        "QPushButton{padding: 7px 12px;background: rgba(0, 0, 0, 0);color:#111111;border: 0.5px solid rgba(0, 0, 0, "
        "0.12);border-radius: 6px;}QPushButton:hover{background: rgba(0, 0, 0, 0.08);border: 0.5px solid rgba(0, 0, "
        "0, 0.12);border-radius: 6px; }QPushButton:pressed{background: rgba(0, 0, 0, 0.08);border: 0.5px solid "
        "rgba(0, 0, 0, 0.12);border-radius: 6px; }"));
    // The style sheet below selects this button by its object name, so the two must change
    // together.
    m_ok = new QPushButton(tr("OK"), root);
    m_ok->setObjectName(QStringLiteral("submit"));
    m_ok->setFixedHeight(32);
    m_ok->setProperty("class", "t_13");
    m_ok->setDefault(true);
    m_ok->setStyleSheet(QStringLiteral("QPushButton#submit{background: #086DE6;border-radius: 6px;color: "
                                       "#EEEEEE;padding: 7px 12px;}QPushButton#submit::hover{background: #4F9AF6;}"));
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addSpacing(16);
    buttons->addWidget(m_ok);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &BasePopDialog::closePop);
    connect(m_ok, &QPushButton::clicked, this, &BasePopDialog::onOk);
}

void BasePopDialog::setTexts(const QString &title, const QString &message, const QString &okText,
                             const QString &cancelText)
{
    m_title->setText(title);
    m_message->setText(message);
    m_ok->setText(okText);
    m_cancel->setText(cancelText);
}

void BasePopDialog::setPopSize(int width, int height)
{
    root->setFixedSize(width, height);
    // Comes after the resize because the close icon sits in the panel's corner, which has just
    // moved.
    updateCloseButton();
}

void BasePopDialog::setOkVisible(bool visible)
{
    m_ok->setVisible(visible);
}

// Nothing to do here, as the constructor has already filled root.
void BasePopDialog::getView() {}

// Reached from Cancel and, with closeOnOk set, from OK. A receiver of sg_onclosePop therefore
// cannot take the signal alone as a cancel.
void BasePopDialog::closePop()
{
    // The base version is called only for a dialog of one use; otherwise hiding keeps the object
    // and its texts ready for the next show.
    if (oneUse)
        BasePopupDialog::closePop();
    else
        hide();
    emit sg_onclosePop();
}

void BasePopDialog::onOk()
{
    // With closeOnOk false, closePop is skipped: sg_onclosePop is not sent, and oneUse has no
    // effect because only closePop reads it. The owner then has to delete the dialog itself.
    if (closeOnOk)
        closePop();
    else
        hide();
    // Emitted last on both paths, so the dialog is already off the screen when a receiver opens
    // another window.
    emit sg_confirm();
}
