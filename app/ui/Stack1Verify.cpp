#include "ui/Stack1Verify.h"

#include "ui/LoginAccountText.h"
#include "ui/LoginBackButton.h"
#include "ui/LoginStyles.h"
#include "ui/loginBaseFocusQLineEdit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>

namespace {

constexpr int kVerifyCodeLength = 6;
constexpr int kBoxSize = 48; // loginBaseFocusQLineEdit's fixed size
constexpr int kBoxSpacing = 16;
constexpr int kVerifyCountdownStart = 60;

} // namespace

Stack1Verify::Stack1Verify(QWidget *parent)
    : QWidget(parent), m_activeButtonStyle(LoginStyles::activeButton()),
      m_inactiveButtonStyle(LoginStyles::inactiveButton())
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
    connect(m_backWidget, &LoginBackButton::clicked, this, &Stack1Verify::sg_black);
    m_titleLabel = new QLabel(tr("Enter the verification code"), this);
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

    auto *boxes = new QHBoxLayout;
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(kBoxSpacing);
    boxes->addStretch();
    for (int i = 0; i < kVerifyCodeLength; ++i) {
        auto *box = new loginBaseFocusQLineEdit(this);
        box->setObjectName(QStringLiteral("codeBox%1").arg(i + 1));
        m_boxes.append(box);
        boxes->addWidget(box);
        connect(box, &QLineEdit::textChanged, this, [this, i](const QString &text) { onBoxChanged(i, text); });
        if (i > 0) {
            connect(box, &loginBaseFocusQLineEdit::sg_Backspace, this, [this, i] {
                m_boxes.at(i - 1)->setFocus();
                m_boxes.at(i - 1)->clear();
            });
        }
    }
    boxes->addStretch();
    column->addLayout(boxes);
    column->addStretch();

    m_resendButton = new QPushButton(tr("60 s"), this);
    m_resendButton->setObjectName(QStringLiteral("phone-submit"));
    m_resendButton->setFixedHeight(40);
    m_resendButton->setStyleSheet(m_inactiveButtonStyle);
    m_resendButton->setProperty("class", "t_14_m");
    connect(m_resendButton, &QPushButton::clicked, this, &Stack1Verify::sg_tryAginCode);
    // As wide as the six boxes above it, not the page.
    m_resendButton->setFixedWidth(kVerifyCodeLength * kBoxSize + (kVerifyCodeLength - 1) * kBoxSpacing);
    auto *resendRow = new QHBoxLayout;
    resendRow->setContentsMargins(0, 0, 0, 0);
    resendRow->addStretch();
    resendRow->addWidget(m_resendButton);
    resendRow->addStretch();
    column->addLayout(resendRow);

    auto *spamRow = new QHBoxLayout;
    m_spamLabel = new QLabel(tr("If you do not receive the verification code, check spam emails"), this);
    m_spamLabel->setObjectName(QStringLiteral("spamLabel"));
    m_spamLabel->setWordWrap(true);
    m_spamLabel->setProperty("class", "t_14");
    m_spamLabel->setStyleSheet(QStringLiteral("color:#C4C4C4"));
    spamRow->addStretch();
    spamRow->addWidget(m_spamLabel);
    spamRow->addStretch();
    column->addLayout(spamRow);
}

void Stack1Verify::onBoxChanged(int index, const QString &text)
{
    if (text.isEmpty())
        return;
    checkEnterOver();
    if (index + 1 < m_boxes.size())
        m_boxes.at(index + 1)->setFocus();
}

void Stack1Verify::checkEnterOver()
{
    QString code;
    for (const loginBaseFocusQLineEdit *box : qAsConst(m_boxes)) {
        if (box->text().isEmpty())
            return;
        code += box->text();
    }
    emit sg_loging(code);
}

void Stack1Verify::clearCode()
{
    for (loginBaseFocusQLineEdit *box : qAsConst(m_boxes))
        box->clear();
    m_boxes.first()->setFocus();
}

void Stack1Verify::on_verityCodeSend(bool isPhone)
{
    QString text;
    if (isPhone) {
        m_spamLabel->hide();
        const QString shown = LoginAccountText::shownPhone(m_account);
        text = m_bNewAccount ? tr("%1 is a new account. A verification code has been sent to this phone address.")
                                       .arg(shown)
                             : tr("A verification code sent to %1").arg(shown);
    } else {
        m_spamLabel->show();
        text = m_bNewAccount ? tr("%1 is a new account. A verification code has been sent to this email address.")
                                       .arg(m_account)
                             : tr("A verification code sent to %1").arg(m_account);
    }
    m_tipLabel->setText(text);
}

void Stack1Verify::on_black(int) {}

void Stack1Verify::startCountdown()
{
    stopCountdown();
    m_countdown = kVerifyCountdownStart;
    m_timerId = startTimer(m_tickMs, Qt::CoarseTimer);
}

void Stack1Verify::stopCountdown()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void Stack1Verify::keyPressEvent(QKeyEvent *event)
{
    // Kept from an owner dialog, which would press its default button, the resend button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Stack1Verify::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    const int left = m_countdown;
    m_countdown = left - 1;
    if (left > 0) {
        m_resendButton->setText(QStringLiteral("%1s").arg(left - 1));
        m_resendButton->setStyleSheet(m_inactiveButtonStyle);
        m_resendButton->setEnabled(false);
    } else {
        stopCountdown();
        m_resendButton->setStyleSheet(m_activeButtonStyle);
        m_resendButton->setText(tr("try agin"));
        m_resendButton->setEnabled(true);
    }
}
