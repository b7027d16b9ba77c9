/*
 * Centres an arrow label in a fixed square and passes the label's clicked signal on as its own.
 * Only the label is connected, so the 8 pixels around the arrow, (32 - 16) / 2, report nothing.
 */
#include "ui/LoginBackButton.h"

#include "ui/ClickLabel.h"

#include <QBoxLayout>

LoginBackButton::LoginBackButton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("backWidget"));
    setFixedSize(32, 32);
    setAttribute(Qt::WA_StyledBackground);
    // With no selector the sheet also reaches the arrow label, which gets the same grey behind its
    // picture.
    setStyleSheet(QStringLiteral("border-radius:6px; background:#e5e5e5;"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_arrow = new ClickLabel(this);
    m_arrow->setObjectName(QStringLiteral("backLabel"));
    m_arrow->setFixedSize(16, 16);
    m_arrow->setScaledContents(true);
    m_arrow->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/login/login_back.png")));
    layout->addWidget(m_arrow, 0, Qt::AlignCenter);
    connect(m_arrow, &ClickLabel::clicked, this, &LoginBackButton::clicked);
}
