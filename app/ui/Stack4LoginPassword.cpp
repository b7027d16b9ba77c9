#include "ui/Stack4LoginPassword.h"

#include "ui/ClickLabel.h"
#include "ui/FocusQLineEdit.h"
#include "ui/LoginAccountText.h"
#include "ui/LoginBackButton.h"
#include "ui/LoginPasswordFrame.h"
#include "ui/LoginStyles.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

const char kLoginPasswordEyeClosed[] = ":/img/Resources/image/login/eyes_close.png";
const char kLoginPasswordEyeOpen[] = ":/img/Resources/image/login/eyes_open.png";

} // namespace

Stack4LoginPassword::Stack4LoginPassword(QWidget *parent)
    : QWidget(parent), m_activeButtonStyle(LoginStyles::activeButton()),
      m_inactiveButtonStyle(LoginStyles::inactiveButton()), m_emptyEntryStyle(LoginStyles::emptyEntry()),
      m_filledEntryStyle(LoginStyles::filledEntry())
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(20);
    column->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    // 12 px between back button and title, not the column's 20: under a pop-up's close icon
    // "Please enter your password" leaves no room otherwise.
    header->setSpacing(12);
    m_backWidget = new LoginBackButton(this);
    connect(m_backWidget, &LoginBackButton::clicked, this, &Stack4LoginPassword::sg_black);
    m_titleLabel = new QLabel(tr("Please enter the password"), this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setProperty("class", "t_20_m");
    header->addWidget(m_backWidget);
    header->addWidget(m_titleLabel);
    column->addLayout(header);

    m_tipLabel = new QLabel(this);
    m_tipLabel->setObjectName(QStringLiteral("tipLabel"));
    m_tipLabel->setFixedWidth(376);
    m_tipLabel->setWordWrap(true);
    m_tipLabel->setProperty("class", "t_14");
    m_tipLabel->setStyleSheet(QStringLiteral("color:#555555"));
    column->addWidget(m_tipLabel);

    auto *frame =
            new LoginPasswordFrame(tr("Please enter your password"), QString::fromLatin1(kLoginPasswordEyeClosed), this);
    m_passwordEdit = frame->edit();
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_eyeLabel = frame->action();
    column->addWidget(frame);

    m_nextButton = new QPushButton(tr("next"), this);
    m_nextButton->setObjectName(QStringLiteral("phone-submit"));
    m_nextButton->setFixedSize(376, 40);
    m_nextButton->setStyleSheet(m_inactiveButtonStyle);
    m_nextButton->setEnabled(false);
    m_nextButton->setProperty("class", "t_14_m");
    column->addWidget(m_nextButton);

    m_forgetButton = new QPushButton(tr("Forgot password"), this);
    m_forgetButton->setObjectName(QStringLiteral("forgetButton"));
    // As wide as "next" above it, not the page.
    m_forgetButton->setFixedSize(376, 40);
    m_forgetButton->setProperty("class", "t_14_m");
    m_forgetButton->setStyleSheet(QStringLiteral("color:#333333"));
    column->addWidget(m_forgetButton);
    column->addStretch();

    connect(m_passwordEdit, &QLineEdit::textChanged, this, &Stack4LoginPassword::onEntryChanged);
    connect(m_eyeLabel, &ClickLabel::clicked, this, &Stack4LoginPassword::toggleEcho);
    connect(m_nextButton, &QPushButton::clicked, this, &Stack4LoginPassword::submit);
    connect(m_forgetButton, &QPushButton::clicked, this, [this] {
        emit sg_forgetPassWord();
        m_passwordEdit->clear();
    });
}

void Stack4LoginPassword::onEntryChanged(const QString &text)
{
    const bool filled = !text.isEmpty();
    m_passwordEdit->setStyleSheet(filled ? m_filledEntryStyle : m_emptyEntryStyle);
    m_nextButton->setEnabled(filled);
    m_nextButton->setStyleSheet(filled ? m_activeButtonStyle : m_inactiveButtonStyle);
    m_eyeLabel->setVisible(filled);
}

void Stack4LoginPassword::toggleEcho()
{
    const bool show = m_passwordEdit->echoMode() != QLineEdit::Normal;
    m_passwordEdit->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    m_eyeLabel->setPixmap(QPixmap(QString::fromLatin1(show ? kLoginPasswordEyeOpen : kLoginPasswordEyeClosed)));
}

void Stack4LoginPassword::submit()
{
    emit sg_loging(m_passwordEdit->text());
    m_passwordEdit->clear();
}

void Stack4LoginPassword::initData(QString account, int type)
{
    if (type == 0)
        m_tipLabel->setText(tr("Your login phone is %1").arg(LoginAccountText::shownPhone(account)));
    else
        m_tipLabel->setText(tr("Your login email is %1").arg(account));
}

void Stack4LoginPassword::clearPassword()
{
    m_passwordEdit->clear();
}

void Stack4LoginPassword::on_black(int) {}

void Stack4LoginPassword::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        submit();
    QWidget::keyPressEvent(event);
}
