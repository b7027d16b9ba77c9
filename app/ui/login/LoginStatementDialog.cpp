/*
 * Builds a consent pop-up whose button works only while both statements are ticked. Each check box
 * writes to its own member flag through the lambda in statementRow, and updateRegisterButton
 * derives the button's look and state from the two flags. The button and the Enter keys both lead
 * to confirm, which closes the pop-up and emits sg_sureClicked. Texts and panel size are set once
 * during construction, so a later language change does not reach an open dialog.
 */
#include "ui/login/LoginStatementDialog.h"

#include "config/ConfigModel.h"
#include "ui/LoginStyles.h"
#include "ui/PanelFit.h"
#include "ui/WebPageUrl.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

const char kStatementServicePath[] = "/h5/privacy/#/desktopservice";
const char kStatementPrivacyPath[] = "/h5/privacy/#/desktopprivacy";

} // namespace

// Both styles are fetched once, as updateRegisterButton swaps between them on every click of a
// box.
LoginStatementDialog::LoginStatementDialog(QWidget *parent)
    : BasePopupDialog(parent), m_activeButtonStyle(LoginStyles::activeButton()),
      m_inactiveButtonStyle(LoginStyles::inactiveButton())
{
    initWidget();
}

void LoginStatementDialog::initWidget()
{
    // Decides only the panel size at the end; the texts get their language through tr.
    const QString language = ConfigModel::instance()->appConfig().language;

    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto *title = new QLabel(tr("Please confirm the following statements:"), root);
    title->setObjectName(QStringLiteral("titleLabel"));
    // At least 32 high, wrapping clear of the close icon: the title and the icon do not fit
    // in one line of the panel.
    title->setMinimumHeight(32);
    title->setWordWrap(true);
    title->setContentsMargins(0, 0, 32, 0);
    // A dynamic property that style sheets can select on. Set it before the widget is first shown:
    // changing it later does not restyle the widget by itself.
    title->setProperty("class", "t_18_m");
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);

    // Our own rich text: only the two anchors are links, and they open outside the label.
    const QString service = webPageUrl(QString::fromLatin1(kStatementServicePath)).toString().toHtmlEscaped();
    // Escaped because the address goes into an href attribute: "?a=1&b=2" becomes "?a=1&amp;b=2",
    // and a quote cannot end the attribute.
    const QString privacy = webPageUrl(QString::fromLatin1(kStatementPrivacyPath)).toString().toHtmlEscaped();
    // The markup is part of the translatable text, so a translation has to keep the anchor and its
    // %1.
    const QString serviceLink =
            tr("<a style=\"color:#086DE6;text-decoration:none;\" href=\"%1\">\"User Service Agreement\"</a>")
                    .arg(service);
    const QString privacyLink =
            tr("<a style=\"color:#086DE6;text-decoration:none;\" href=\"%1\">\"Privacy Policy.\"</a>").arg(privacy);
    auto *intro = new QLabel(root);
    intro->setObjectName(QStringLiteral("introLabel"));
    intro->setWordWrap(true);
    // Fits the panel: 480 wide less two margins of 24 leaves 432.
    intro->setFixedWidth(430);
    intro->setProperty("class", "t_14");
    intro->setTextFormat(Qt::RichText);
    // With true, QLabel would open the links itself and not emit linkActivated, leaving the
    // handler connected further down without effect.
    intro->setOpenExternalLinks(false);
    // Both links go in with one two-argument call. Chained calls would scan the inserted first
    // link again, and an escape such as %2F in its address would be taken for the placeholder %2.
    intro->setText(tr("Please note that access to the Platform and use of the Services are governed by the %1 and "
                      "%2Unless otherwise specified, all capitalized terms herein have the same meaning as defined "
                      "in the Terms of Service. Please confirm the following statements before accessing the "
                      "Platform and using the Services:")
                           .arg(serviceLink, privacyLink));
    connect(intro, &QLabel::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    column->addWidget(intro);

    // The row keeps the address of the flag, which is a member and so stays valid as long as the
    // boxes can be clicked.
    column->addWidget(statementRow(
            &m_firstChecked,
            tr("I hereby acknowledge that I am at least 14 years old and that if I am between 14 and 17 years of age, "
               "my access to the Platform and use of the Services shall be under the supervision and consent of a "
               "parent or guardian.")));
    column->addWidget(statementRow(
            &m_secondChecked,
            tr("I hereby acknowledge that by accessing the Platform or the Services, I agree to be bound by these "
               "Terms of Service, which are expressly deemed to incorporate (i) Ombrak's Privacy Policy, (ii) any "
               "other policies, documents, and agreements incorporated by reference into these Terms of Service, and "
               "(iii) all other policies, rules, and guidelines published by Ombrak on the Platform from time to "
               "time.")));

    m_registerButton = new QPushButton(tr("register"), root);
    m_registerButton->setObjectName(QStringLiteral("phone-submit"));
    m_registerButton->setFixedHeight(40);
    m_registerButton->setStyleSheet(m_inactiveButtonStyle);
    // Matches the unticked boxes of a new dialog; updateRegisterButton runs only after a click, so
    // the starting state has to be set here.
    m_registerButton->setEnabled(false);
    m_registerButton->setProperty("class", "t_14_m");
    connect(m_registerButton, &QPushButton::clicked, this, &LoginStatementDialog::confirm);
    column->addWidget(m_registerButton);
    // The language's size, taller where the texts need it (the English texts in the CN size).
    if (language == QLatin1String("EN") || language == QLatin1String("JA"))
        new PanelFit(root, 480, 496);
    else if (language == QLatin1String("CN"))
        new PanelFit(root, 480, 400);
}

// Builds one check box with its text beside it. flag is written on later clicks, long after this
// returns, so it must not point to a local variable.
QWidget *LoginStatementDialog::statementRow(bool *flag, const QString &text)
{
    auto *row = new QWidget(root);
    auto *columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    // The stretch added after the box pushes it to the top, level with the first line of a text
    // that wraps over several.
    auto *boxColumn = new QVBoxLayout;
    auto *box = new QCheckBox(row);
    // both boxes carry the settings page's check-box name, as their style expects
    box->setObjectName(QStringLiteral("setting_music_record_sub_model"));
    box->setContentsMargins(0, 0, 0, 0);
    box->setFixedHeight(20);
    box->setLayoutDirection(Qt::LeftToRight);
    box->setProperty("class", "t_14");
    // The indicator is drawn from two images, one for each state, at 20 by 20 to match the fixed
    // height of the box.
    box->setStyleSheet(QStringLiteral(
            "QCheckBox{}QCheckBox::indicator {width: 20px; height: 20px;}QCheckBox::indicator:unchecked "
            "{border-image: url(:/img/Resources/image/ic_check_nor.png) }QCheckBox::indicator:checked {border-image: "
            "url(:/img/Resources/image/ic_check_sel.png)}"));
    boxColumn->addWidget(box);
    boxColumn->addStretch();
    columns->addLayout(boxColumn);

    auto *textColumn = new QVBoxLayout;
    auto *label = new QLabel(text, row);
    label->setWordWrap(true);
    // With the box's 20 this makes 420, within the 432 the panel leaves between its margins.
    label->setFixedWidth(400);
    label->setProperty("class", "t_14");
    textColumn->addWidget(label);
    textColumn->addStretch();
    columns->addLayout(textColumn);

    // clicked reports user action only. Ticking a box from code with setChecked would change its
    // look but neither the flag nor the button.
    connect(box, &QCheckBox::clicked, this, [this, flag](bool checked) {
        *flag = checked;
        updateRegisterButton();
    });
    return row;
}

void LoginStatementDialog::updateRegisterButton()
{
    // Evaluated afresh on each click, so unticking either box disables the button again.
    const bool both = m_firstChecked && m_secondChecked;
    m_registerButton->setStyleSheet(both ? m_activeButtonStyle : m_inactiveButtonStyle);
    m_registerButton->setEnabled(both);
}

void LoginStatementDialog::confirm()
{
    // Closed before the signal, so receivers run with the pop-up already dismissed. Closing it any
    // other way does not pass through here and gives no consent.
    closePop();
    emit sg_sureClicked();
}

void LoginStatementDialog::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key, Enter the one on the keypad. The enabled test holds the keyboard to
    // the same condition as the button. The event is still handled after confirm, so a receiver of
    // sg_sureClicked must not delete the dialog on the spot; deleteLater is fine.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_registerButton->isEnabled())
        confirm();
    // Past the base's Enter confirmation, straight to the plain widget handling.
    QWidget::keyPressEvent(event);
}
