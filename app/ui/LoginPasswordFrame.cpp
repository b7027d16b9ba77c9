/*
 * Lays out one password entry between a lock icon and an action label, and keeps the frame's
 * border in step with the entry's focus. The entry filters what can be typed by itself, through a
 * length limit and a validator. The action label is not connected here: the page shows it through
 * action() and decides what a click does.
 */
#include "ui/LoginPasswordFrame.h"

#include "ui/ClickLabel.h"
#include "ui/FocusQLineEdit.h"
#include "ui/LoginStyles.h"

#include <QBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>

namespace {

// Letters, digits and the listed punctuation; no blank, backslash, "|", "~" or backquote.
const char kLoginPasswordFrameCharacters[] = R"(^[A-Za-z0-9!@#$%^&*()_+=\-\[\]{};:'"<>,./?]+$)";
constexpr int kLoginPasswordFrameMaxLength = 16;

} // namespace

LoginPasswordFrame::LoginPasswordFrame(const QString &placeholder, const QString &actionIcon, QWidget *parent)
    : QWidget(parent)
{
    // The sheets from LoginStyles select "QWidget#phone-code", so under another name the frame
    // would lose its background and border.
    setObjectName(QStringLiteral("phone-code"));
    setFixedSize(376, 40);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(LoginStyles::normalFrame());
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(12, 0, 8, 0);

    auto *icon = new QLabel(this);
    icon->setFixedSize(16, 16);
    icon->setStyleSheet(QStringLiteral("background:transparent"));
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(QStringLiteral(":/img/Resources/image/login/login_password.png")));
    layout->addWidget(icon);
    layout->addSpacing(8);

    m_edit = new FocusQLineEdit(this);
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setFixedHeight(40);
    m_edit->setMaxLength(kLoginPasswordFrameMaxLength);
    m_edit->setProperty("class", "t_14");
    m_edit->setStyleSheet(LoginStyles::emptyEntry());
    m_edit->setPlaceholderText(placeholder);
    QPalette palette = m_edit->palette();
    // Only the Active colour group is changed; the placeholder keeps its palette colour in the
    // other groups.
    palette.setColor(QPalette::Active, QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    m_edit->setPalette(palette);
    // Typed or pasted text that brings in another character is refused. An empty entry counts as
    // intermediate, not acceptable, so it can be cleared, but hasAcceptableInput() is then false.
    // The entry owns the validator.
    m_edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QString::fromLatin1(kLoginPasswordFrameCharacters)), m_edit));
    layout->addWidget(m_edit, 1);

    m_action = new ClickLabel(this);
    m_action->setObjectName(QStringLiteral("phone-clear"));
    m_action->setFixedSize(24, 24);
    m_action->setStyleSheet(QStringLiteral("ClickLabel#phone-clear{background:rgba(0, 0, 0, "
                                           "0);}ClickLabel#phone-clear::hover{background: rgba(0, 0, 0, 0.08); "
                                           "border-radius: 8px;}"));
    m_action->setScaledContents(true);
    m_action->setPixmap(QPixmap(actionIcon));
    // While hidden, the label takes no room in the layout: the entry gets 376 - 12 - 16 - 8 - 8 =
    // 332 pixels, and 24 fewer once the label shows.
    m_action->hide();
    layout->addWidget(m_action);

    connect(m_edit, &FocusQLineEdit::onFocusChanged, this, [this](bool focus) {
        // Replaces the frame's whole sheet, so anything a page adds to it is lost at the next
        // focus change. The entry keeps its own sheet.
        setStyleSheet(focus ? LoginStyles::focusedFrame() : LoginStyles::normalFrame());
    });
}
