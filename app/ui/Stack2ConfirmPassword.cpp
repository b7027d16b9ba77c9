#include "ui/Stack2ConfirmPassword.h"

#include "ui/ClickLabel.h"
#include "ui/FocusQLineEdit.h"
#include "ui/LoginBackButton.h"
#include "ui/LoginPasswordFrame.h"
#include "ui/LoginStyles.h"
#include "ui/Toast.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// At least eight characters with a lower-case letter, an upper-case letter and a digit.
const char kConfirmPasswordRule[] = R"(^(?=.*[a-z])(?=.*[A-Z])(?=.*\d).{8,}$)";
const char kConfirmPasswordClearIcon[] = ":/img/Resources/image/ic_close.png";

} // namespace

Stack2ConfirmPassword::Stack2ConfirmPassword(QWidget *parent)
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
    connect(m_backWidget, &LoginBackButton::clicked, this, &Stack2ConfirmPassword::sg_black);
    auto *title = new QLabel(tr("Please enter your password"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setProperty("class", "t_20_m");
    header->addWidget(m_backWidget);
    header->addWidget(title);
    column->addLayout(header);

    auto *rules = new QLabel(
            tr("Rules: 1. >=8 characters. 2. Include both upper & lower case. 3. Have at least one digit."), this);
    rules->setObjectName(QStringLiteral("rulesLabel"));
    rules->setFixedWidth(376);
    rules->setWordWrap(true);
    rules->setProperty("class", "t_14");
    rules->setStyleSheet(QStringLiteral("color:#555555"));
    column->addWidget(rules);

    auto *oneFrame =
            new LoginPasswordFrame(tr("Please enter your password"), QString::fromLatin1(kConfirmPasswordClearIcon), this);
    m_onePasswordCodeE = oneFrame->edit();
    m_onePasswordCodeE->setObjectName(QStringLiteral("onePasswordCodeE"));
    column->addWidget(oneFrame);

    auto *twoFrame =
            new LoginPasswordFrame(tr("Please enter again"), QString::fromLatin1(kConfirmPasswordClearIcon), this);
    m_twoPasswordCodeE = twoFrame->edit();
    m_twoPasswordCodeE->setObjectName(QStringLiteral("twoPasswordCodeE"));
    column->addWidget(twoFrame);

    m_doneButton = new QPushButton(tr("Done"), this);
    m_doneButton->setObjectName(QStringLiteral("phone-submit"));
    m_doneButton->setFixedHeight(40);
    m_doneButton->setStyleSheet(m_inactiveButtonStyle);
    m_doneButton->setEnabled(false);
    m_doneButton->setProperty("class", "t_14_m");
    column->addWidget(m_doneButton);
    column->addStretch();

    connect(m_onePasswordCodeE, &QLineEdit::textChanged, this,
            [this, oneFrame](const QString &text) { onEntryChanged(oneFrame, m_twoPasswordCodeE, text); });
    connect(m_twoPasswordCodeE, &QLineEdit::textChanged, this,
            [this, twoFrame](const QString &text) { onEntryChanged(twoFrame, m_onePasswordCodeE, text); });
    connect(oneFrame->action(), &ClickLabel::clicked, m_onePasswordCodeE, &QLineEdit::clear);
    connect(twoFrame->action(), &ClickLabel::clicked, m_twoPasswordCodeE, &QLineEdit::clear);
    connect(m_doneButton, &QPushButton::clicked, this, &Stack2ConfirmPassword::checkPassword);
}

void Stack2ConfirmPassword::onEntryChanged(LoginPasswordFrame *frame, FocusQLineEdit *other, const QString &text)
{
    FocusQLineEdit *entry = frame->edit();
    if (!text.isEmpty()) {
        entry->setStyleSheet(m_filledEntryStyle);
        frame->action()->show();
        if (!other->text().isEmpty()) {
            m_doneButton->setEnabled(true);
            m_doneButton->setStyleSheet(m_activeButtonStyle);
        }
    } else {
        entry->setStyleSheet(m_emptyEntryStyle);
        m_doneButton->setEnabled(false);
        m_doneButton->setStyleSheet(m_inactiveButtonStyle);
        frame->action()->hide();
    }
    entry->setFocus();
}

void Stack2ConfirmPassword::checkPassword()
{
    const QRegularExpression rule(QString::fromLatin1(kConfirmPasswordRule));
    const QString first = m_onePasswordCodeE->text();
    if (!rule.match(first).hasMatch())
        Toast::instance()->show(2, tr("Password doesn't match rules"));
    else if (first == m_twoPasswordCodeE->text())
        emit sg_loging(first);
    else
        Toast::instance()->show(2, tr("The two entered passwords don't match."));
}

void Stack2ConfirmPassword::clearInput()
{
    m_onePasswordCodeE->clear();
    m_twoPasswordCodeE->clear();
}

void Stack2ConfirmPassword::on_black(int) {}

void Stack2ConfirmPassword::keyPressEvent(QKeyEvent *event)
{
    // The key ends here, so an owner dialog does not press Done for a second check.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        checkPassword();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
