/*
 * Builds a title, a message and two buttons on the first getView, while the constructor gives just
 * the object name. Later showings reuse the same widgets and connections. Both buttons end in
 * closePop, and the confirming one then emits onConfirm, so the receiver acts with the closing
 * already done.
 */
#include "ui/setting/LoginOutDialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

LoginOutDialog::LoginOutDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("LoginOutDialog"));
}

void LoginOutDialog::getView()
{
    // showPop runs this each time; the content is made once.
    if (m_built)
        return;
    // Set before the building starts; without the flag each showing would try to give root a
    // second layout and would connect new buttons.
    m_built = true;
    root->setFixedSize(400, 172);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    // With 24 px on each side, the 400 x 172 panel leaves 352 x 124 px for the content.
    column->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("Log out"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setProperty("class", "t_16_m");
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addSpacing(8);

    // The line break is part of the translated text, as word wrap is not switched on for this
    // label; a translation has to carry its own break to fit the 352 px.
    auto *text = new QLabel(tr("After logging out, you cannot use all the features\n in this program."), root);
    text->setObjectName(QStringLiteral("message"));
    text->setProperty("class", "t_14");
    text->setStyleSheet(QStringLiteral("color: #333333;"));
    column->addWidget(text);
    column->addSpacing(22);

    // Created without a parent; column takes ownership when addLayout is called below.
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    auto *cancel = new QPushButton(tr("Cancel"), root);
    cancel->setObjectName(QStringLiteral("setting_login_out"));
    cancel->setProperty("class", "t_13");
    cancel->setFlat(false);
    cancel->setEnabled(true);
    cancel->setDefault(false);
    cancel->setAutoDefault(false);
    cancel->setStyleSheet(QStringLiteral(
        "QPushButton{padding: 7px 12px;background: rgba(0, 0, 0, 0);color:#111111;border: 0.5px solid rgba(0, 0, 0, "
        "0.12);border-radius: 6px;}QPushButton:hover{background: rgba(0, 0, 0, 0.08);border: 0.5px solid rgba(0, 0, "
        "0, 0.12);border-radius: 6px; }QPushButton:pressed{background: rgba(0, 0, 0, 0.08);border: 0.5px solid "
        "rgba(0, 0, 0, 0.12);border-radius: 6px; }"));
    auto *logOut = new QPushButton(tr("Log out"), root);
    logOut->setObjectName(QStringLiteral("dialog_login_out"));
    logOut->setProperty("class", "t_13");
    logOut->setFlat(false);
    logOut->setEnabled(true);
    logOut->setDefault(true);
    logOut->setStyleSheet(QStringLiteral(
        "QPushButton{line-height: 18px;padding: 7px 12px;background: #DF3B3B;color:#EEEEEE;border: 0.5px solid "
        "rgba(0, 0, 0, 0.08);border-radius: 6px;}QPushButton:hover{background: #F26D6D;border: 0.5px solid rgba(0, "
        "0, 0, 0.08);border-radius: 6px; }QPushButton:pressed{background: #DF3B3B;border: 0.5px solid rgba(0, 0, 0, "
        "0.08);border-radius: 6px; }"));
    // Neither button takes the focus, so Return and Enter reach the pop-up's own key
    // handling and never press "Log out".
    cancel->setFocusPolicy(Qt::NoFocus);
    logOut->setFocusPolicy(Qt::NoFocus);
    // The stretch takes up the spare width and so pushes both buttons to the right edge.
    row->addStretch();
    row->addWidget(cancel);
    row->addSpacing(16);
    row->addWidget(logOut);
    column->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &LoginOutDialog::closePop);
    // A lambda instead of a direct signal connection because two steps must run in this order:
    // close first, then report. A receiver that opens another window or tears down the page then
    // finds the pop-up already closed.
    connect(logOut, &QPushButton::clicked, this, [this] {
        closePop();
        emit onConfirm();
    });
}
