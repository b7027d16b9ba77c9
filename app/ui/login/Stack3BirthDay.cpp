/*
 * Turns three digit boxes into one checked birthday. Every change of a box is copied into its text
 * member and decides anew whether the button is enabled; the button, or Enter while it is enabled,
 * runs checkBirthday. That tests the year, the month, the day, the calendar and the age in this
 * order and stops with a toast at the first failure. The padded date stays in m_birthday, from
 * which on_DialogChecked emits it, either at once or after the dialog is confirmed.
 */
#include "ui/login/Stack3BirthDay.h"

#include "ui/LoginBackButton.h"
#include "ui/LoginStyles.h"
#include "ui/Toast.h"
#include "ui/loginBaseFocusQLineEdit.h"
#include "ui/login/LoginStatementDialog.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Both years are themselves accepted. The range is fixed and does not follow the clock set by
// setClock.
constexpr int kBirthDayFirstYear = 1900;
constexpr int kBirthDayLastYear = 2024;

} // namespace

Stack3BirthDay::Stack3BirthDay(QWidget *parent)
    : QWidget(parent), m_activeButtonStyle(LoginStyles::activeButton()),
      m_inactiveButtonStyle(LoginStyles::inactiveButton())
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(20);
    column->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_backWidget = new LoginBackButton(this);
    connect(m_backWidget, &LoginBackButton::clicked, this, &Stack3BirthDay::sg_black);
    auto *title = new QLabel(tr("Enter your birthday"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setProperty("class", "t_20_m");
    header->addWidget(m_backWidget);
    header->addWidget(title);
    column->addLayout(header);

    auto *boxes = new QHBoxLayout;
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(16);
    boxes->addStretch();
    // Replaces the box's own defaults of 48 x 48 and one digit; the digits-only validator stays in
    // force.
    const auto makeBox = [this, boxes](const char *name, int width, int length, const QString &placeholder) {
        auto *box = new loginBaseFocusQLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setFixedSize(width, 48);
        box->setMaxLength(length);
        box->setPlaceholderText(placeholder);
        boxes->addWidget(box);
        return box;
    };
    m_yearEdit = makeBox("yearEdit", 120, 4, tr("YYYY"));
    m_monthEdit = makeBox("monthEdit", 86, 2, tr("MM"));
    m_dayEdit = makeBox("dayEdit", 86, 2, tr("DD"));
    boxes->addStretch();
    column->addLayout(boxes);

    m_signUpButton = new QPushButton(tr("Sign up"), this);
    m_signUpButton->setObjectName(QStringLiteral("phone-submit"));
    m_signUpButton->setStyleSheet(m_inactiveButtonStyle);
    m_signUpButton->setEnabled(false);
    m_signUpButton->setFixedHeight(40);
    m_signUpButton->setProperty("class", "t_14_m");
    column->addWidget(m_signUpButton);

    connect(m_yearEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The fourth digit fills the year, so typing goes on in the month box.
        if (text.size() > 3)
            m_monthEdit->setFocus();
        m_yearText = text;
        updateSignUpButton();
    });
    connect(m_monthEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A first digit of 2 to 9 can only be a whole month, so the focus moves on. After 0 or 1 a
        // second digit may follow: "1" waits, "12" moves on.
        if (text.toInt() > 1)
            m_dayEdit->setFocus();
        m_monthText = text;
        updateSignUpButton();
    });
    connect(m_dayEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_dayText = text;
        updateSignUpButton();
    });
    connect(m_signUpButton, &QPushButton::clicked, this, &Stack3BirthDay::checkBirthday);
}

void Stack3BirthDay::updateSignUpButton()
{
    const bool complete = !m_yearText.isEmpty() && !m_monthText.isEmpty() && !m_dayText.isEmpty();
    m_signUpButton->setStyleSheet(complete ? m_activeButtonStyle : m_inactiveButtonStyle);
    m_signUpButton->setEnabled(complete);
}

void Stack3BirthDay::checkBirthday()
{
    const int year = m_yearText.toInt();
    if (year < kBirthDayFirstYear || year > kBirthDayLastYear) {
        Toast::instance()->show(2, tr("Please enter Correct year"));
        return;
    }
    const int month = m_monthText.toInt();
    if (month < 1 || month > 12) {
        Toast::instance()->show(2, tr("Please enter Correct month"));
        return;
    }
    const int day = m_dayText.toInt();
    if (day < 1 || day > 31) {
        Toast::instance()->show(2, tr("Please enter Correct day"));
        return;
    }
    // The date format wants two digits: "2008", "2" and "9" become "2008-02-09". The same padded
    // text is what is emitted later.
    const QString monthText = m_monthText.size() == 1 ? QLatin1Char('0') + m_monthText : m_monthText;
    const QString dayText = m_dayText.size() == 1 ? QLatin1Char('0') + m_dayText : m_dayText;
    m_birthday = QStringLiteral("%1-%2-%3").arg(m_yearText, monthText, dayText);

    // A day the month lacks (31 April, 30 February) is no date: nothing can follow from it.
    const QDate birth = QDate::fromString(m_birthday, QStringLiteral("yyyy-MM-dd"));
    if (!birth.isValid()) {
        Toast::instance()->show(2, tr("Please enter Correct day"));
        return;
    }
    const QDate today = m_today();
    // The difference of the years is one too many while this year's birthday is still to come.
    // Born 2010-06-15 and today 2024-06-14: 14 at first, then 13, so refused; a day later it is
    // 14. For 29 February addYears gives 28 February in a year without a leap day.
    int age = today.year() - birth.year();
    if (today < birth.addYears(age))
        --age;

    if (age < m_minAge) {
        Toast::instance()->show(2, tr("14+ can register for nerbo accounts"));
    } else if (age < m_adultAge) {
        // Nothing is emitted until the dialog is confirmed; its signal leads to the same slot that
        // adults reach directly.
        auto *dialog = new LoginStatementDialog(this);
        connect(dialog, &LoginStatementDialog::sg_sureClicked, this, &Stack3BirthDay::on_DialogChecked);
        dialog->showPop();
    } else {
        on_DialogChecked();
    }
}

void Stack3BirthDay::on_DialogChecked()
{
    emit sg_loging(m_birthday);
}

void Stack3BirthDay::on_black(int) {}

void Stack3BirthDay::keyPressEvent(QKeyEvent *event)
{
    // Emitting clicked by hand passes by the button's own disabled state, so that state has to be
    // tested here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_signUpButton->isEnabled()) {
        emit m_signUpButton->clicked();
        event->accept(); // one check per key, also inside an owner dialog
        return;
    }
    QWidget::keyPressEvent(event);
}
