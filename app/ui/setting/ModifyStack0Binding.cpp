#include "ui/setting/ModifyStack0Binding.h"

#include "ui/LoginBackButton.h"
#include "ui/LoginStyles.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>

ModifyStack0Binding::ModifyStack0Binding(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->setContentsMargins(0, 0, 0, 0);
    m_backWidget = new LoginBackButton(this);
    connect(m_backWidget, &LoginBackButton::clicked, this, &ModifyStack0Binding::sg_black);
    column->addWidget(m_backWidget, 0, Qt::AlignLeft);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setProperty("class", "t_20_m");
    m_titleLabel->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(m_titleLabel);

    m_phoneRow = new QWidget(this);
    auto *phone = new QHBoxLayout(m_phoneRow);
    phone->setContentsMargins(0, 0, 0, 0);
    phone->setSpacing(8);
    m_codeEdit = new QLineEdit(QStringLiteral("86"), m_phoneRow);
    m_codeEdit->setObjectName(QStringLiteral("callingCode"));
    m_codeEdit->setFixedSize(64, 40);
    m_codeEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,4}")), m_codeEdit));
    m_phoneEdit = new QLineEdit(m_phoneRow);
    m_phoneEdit->setObjectName(QStringLiteral("phoneEdit"));
    m_phoneEdit->setFixedHeight(40);
    m_phoneEdit->setPlaceholderText(tr("Please enter your phone number"));
    m_phoneEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,20}")), m_phoneEdit));
    phone->addWidget(m_codeEdit);
    phone->addWidget(m_phoneEdit);
    column->addWidget(m_phoneRow);

    m_emailEdit = new QLineEdit(this);
    m_emailEdit->setObjectName(QStringLiteral("emailEdit"));
    m_emailEdit->setFixedHeight(40);
    m_emailEdit->setPlaceholderText(tr("Please enter your email address"));
    column->addWidget(m_emailEdit);
    for (QLineEdit *edit : {m_codeEdit, m_phoneEdit, m_emailEdit}) {
        edit->setProperty("class", "t_14");
        edit->setStyleSheet(QStringLiteral(
            "QLineEdit{border:1px solid #dfdfdf;color: #111111;background: #eeeeee;border-radius:6px;padding: 0px 10px;}"));
        connect(edit, &QLineEdit::textChanged, this, &ModifyStack0Binding::refreshNext);
        connect(edit, &QLineEdit::returnPressed, this, &ModifyStack0Binding::submit);
    }

    m_nextButton = new QPushButton(tr("Next"), this);
    m_nextButton->setObjectName(QStringLiteral("phone-submit"));
    m_nextButton->setFixedHeight(40);
    m_nextButton->setProperty("class", "t_14");
    m_nextButton->setAutoDefault(false);
    column->addWidget(m_nextButton);
    column->addStretch();
    connect(m_nextButton, &QPushButton::clicked, this, &ModifyStack0Binding::submit);
    setAccountType(QString(), 5);
}

void ModifyStack0Binding::setAccountType(const QString &account, int type)
{
    m_type = type == 0 ? 0 : 5;
    const bool phone = m_type == 0;
    m_phoneRow->setVisible(phone);
    m_emailEdit->setVisible(!phone);
    if (account.isEmpty())
        m_titleLabel->setText(phone ? tr("Add phone") : tr("Add Email"));
    else
        m_titleLabel->setText(phone ? tr("Enter the new phone number") : tr("Enter the new email address"));
    refreshNext();
}

void ModifyStack0Binding::setBackVisible(bool visible)
{
    m_backWidget->setVisible(visible);
}

void ModifyStack0Binding::clearInput()
{
    m_phoneEdit->clear();
    m_emailEdit->clear();
    refreshNext();
}

void ModifyStack0Binding::refreshNext()
{
    const bool filled = m_type == 0 ? !m_codeEdit->text().isEmpty() && !m_phoneEdit->text().isEmpty()
                                    : m_emailEdit->text().contains(QLatin1Char('@'));
    m_nextButton->setEnabled(filled);
    m_nextButton->setStyleSheet(filled ? LoginStyles::activeButton() : LoginStyles::inactiveButton());
}

void ModifyStack0Binding::submit()
{
    if (!m_nextButton->isEnabled())
        return;
    if (m_type == 0)
        m_account = QLatin1Char('+') + m_codeEdit->text().rightJustified(4, QLatin1Char('0')) + m_phoneEdit->text();
    else
        m_account = m_emailEdit->text().trimmed();
    emit sg_userCheck(m_account, m_type);
}
