/*
 * Shows an account's name, email, phone and password rows and steers the changes to them, as well
 * as deletion and logout. Requests leave as signals and their results come back through the on...
 * slots. Those results don't say which flow they belong to, so m_type records the flow started
 * last, and two flags per address tell how far its change has got. A typical flow sends a code,
 * opens the code page when sending succeeded, checks the code, keeps the returned certificate and
 * passes it on with the final request. initData fills the labels, which later steps read as state.
 */
#include "ui/setting/AccountManagementDialog.h"

#include "core/log/LogLine.h"
#include "core/session/UserManager.h"
#include "ui/BasePopDialog.h"
#include "ui/Stack1Verify.h"
#include "ui/Stack2ConfirmPassword.h"
#include "ui/Stack4LoginPassword.h"
#include "ui/Toast.h"
#include "ui/setting/DeleteAccountDialog.h"
#include "ui/setting/ModifyNameDialog.h"
#include "ui/setting/ModifyPassWordDialog.h"
#include "ui/setting/ModifyPhoneEmailDialog.h"
#include "ui/setting/ModifyStack0Binding.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Values of m_type. The nickname button sets 0, which equals none of them, so a successful code
// reply arriving then changes no page.
constexpr int kAccountEmailAction = 1;
constexpr int kAccountPhoneAction = 2;
constexpr int kAccountPasswordAction = 3;
constexpr int kAccountDeleteAction = 4;
// Goes out beside the account string: 0 with a phone number that carries its area code, 5 with an
// email address.
constexpr int kAccountPhoneType = 0;
constexpr int kAccountEmailType = 5;
// A flow passes the same purpose when it sends a code and when it checks it: 2 for the password, 3
// for the current address or a first one, 4 for an address replacing another, 7 for deletion.
constexpr int kAccountPurposePassword = 2;
constexpr int kAccountPurposeCurrent = 3;
constexpr int kAccountPurposeNew = 4;
constexpr int kAccountPurposeDelete = 7;

const char kAccountRowButtonStyle[] =
    "QPushButton{background: rgba(0, 0, 0, 0);color:#111111;border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: "
    "4px;}QPushButton:hover{background: rgba(0, 0, 0, 0.08);border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: "
    "4px; }QPushButton:pressed{background: rgba(0, 0, 0, 0.08);border: 0.5px solid rgba(0, 0, 0, 0.12);border-radius: "
    "4px; }";

QLabel *accountDivider(QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setFixedSize(336, 1);
    line->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.08);"));
    return line;
}

QLabel *accountRowLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Names and addresses are shown as typed; with automatic format detection, a nickname
    // containing tags could be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("class", "t_16");
    label->setStyleSheet(QStringLiteral("color: #111111;"));
    return label;
}

QPushButton *accountRowButton(const char *name, QWidget *parent)
{
    // A free function has no tr of its own, so the class's is used and the text stays in the
    // dialog's translation context. initData later changes the text to "Add" on an email or phone
    // row without a value.
    auto *button = new QPushButton(AccountManagementDialog::tr("Modify"), parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(60, 26);
    button->setProperty("class", "t_13");
    // In a QDialog, Enter would press an auto-default button.
    button->setAutoDefault(false);
    button->setStyleSheet(QLatin1String(kAccountRowButtonStyle));
    return button;
}

} // namespace

AccountManagementDialog::AccountManagementDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("AccountManagementDialog"));
    // A starting size; initData sets the height again according to whether the password row is
    // shown.
    root->setFixedSize(400, 362);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(24);
    column->setContentsMargins(24, 24, 24, 24);

    auto *title = new QLabel(tr("Account"), root);
    title->setObjectName(QStringLiteral("title"));
    title->setProperty("class", "t_16_m");
    title->setStyleSheet(QStringLiteral("color: #111111;"));
    column->addWidget(title);
    column->addWidget(accountDivider(root));

    // Builds one label, value and button row. The value label is handed back through the
    // reference, which sets the member pointer, and the button is returned. Layout and owner are
    // separate arguments because the password row lives in its own widget.
    auto addRow = [this](QBoxLayout *into, QWidget *owner, const QString &name, const char *valueName,
                         QLabel *&value, const char *buttonName) {
        auto *row = new QHBoxLayout;
        // The column's spacing in every row, also the password's inside its widget (whose own
        // layout's spacing is 0), so that all values end the same distance before their button.
        row->setSpacing(24);
        row->addWidget(accountRowLabel(name, "", owner));
        value = accountRowLabel(QString(), valueName, owner);
        row->addWidget(value, 1, Qt::AlignRight | Qt::AlignVCenter);
        row->addSpacing(12);
        QPushButton *button = accountRowButton(buttonName, owner);
        row->addWidget(button);
        into->addLayout(row);
        return button;
    };
    QPushButton *nameButton = addRow(column, root, tr("Nickname"), "nameValue", m_nameLabel, "nameButton");
    m_emailButton = addRow(column, root, tr("Email"), "emailValue", m_emailLabel, "emailButton");
    m_phoneButton = addRow(column, root, tr("Mobile number"), "phoneValue", m_phoneLabel, "phoneButton");
    // A widget of its own lets initData hide the password's label, value and button in one call.
    m_passwordRow = new QWidget(root);
    m_passwordRow->setObjectName(QStringLiteral("passwordRow"));
    auto *passwordLayout = new QHBoxLayout(m_passwordRow);
    passwordLayout->setSpacing(0);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    m_passwordButton = addRow(passwordLayout, m_passwordRow, tr("Password"), "passwordValue", m_passwordLabel,
                              "passwordButton");
    column->addWidget(m_passwordRow);
    column->addWidget(accountDivider(root));

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto *deleteButton = new QPushButton(tr("Delete account"), root);
    deleteButton->setObjectName(QStringLiteral("deleteAccount"));
    deleteButton->setMinimumSize(76, 36);
    deleteButton->setProperty("class", "t_14");
    deleteButton->setAutoDefault(false);
    deleteButton->setStyleSheet(QStringLiteral(
        "QPushButton{background: transparent;color:#DF3B3B;border: 0.5px solid #FADBDB;;border-radius: "
        "4px;padding:0px 10px;}QPushButton:hover{background: #FADBDB;border: 0.5px solid #FADBDB;;border-radius: 4px; "
        "padding:0px 10px;}QPushButton:pressed{background: #FADBDB;border: 0.5px solid #FADBDB;border-radius: 4px; "
        "padding:0px 10px;}"));
    auto *exitButton = new QPushButton(tr("Exit account"), root);
    exitButton->setObjectName(QStringLiteral("exitAccount"));
    exitButton->setMinimumSize(76, 36);
    exitButton->setProperty("class", "t_14");
    exitButton->setAutoDefault(false);
    exitButton->setStyleSheet(QStringLiteral(
        "QPushButton{background: #df3b3b;color:#F4F4F4;border: 0.5px solid #df3b3b;;border-radius: 4px;padding:0px "
        "10px;}QPushButton:hover{background: #f26d6d; color:#F4F4F4; border: 0.5px solid #df3b3b;;border-radius: "
        "4px;padding:0px 10px; }QPushButton:pressed{background: #f26d6d; color:#F4F4F4; border: 0.5px solid "
        "#df3b3b;border-radius: 4px; padding:0px 10px;}"));
    bottom->addWidget(deleteButton);
    bottom->addStretch();
    bottom->addWidget(exitButton);
    column->addLayout(bottom);

    // The child pop-ups cover the same window as this one, so they share its parent.
    m_modifyNameDialog = new ModifyNameDialog(parent);
    // Email and phone use two instances of the same class, told apart by object name here and by a
    // bool named phone in the methods below.
    m_modifyEmailDialog = new ModifyPhoneEmailDialog(parent);
    m_modifyEmailDialog->setObjectName(QStringLiteral("ModifyEmailDialog"));
    m_modifyPhoneDialog = new ModifyPhoneEmailDialog(parent);
    m_modifyPhoneDialog->setObjectName(QStringLiteral("ModifyPhoneDialog"));
    m_modifyPassWordDialog = new ModifyPassWordDialog(parent);
    m_deleteAccountDialog = new DeleteAccountDialog(parent);
    m_deleteAccountDialog->m_stack1Verify->m_bNewAccount = false;
    m_deleteConfirmDialog = new BasePopDialog(parent);
    m_deleteConfirmDialog->setObjectName(QStringLiteral("DeleteConfirmDialog"));
    m_deleteConfirmDialog->setPopSize(400, 192);
    m_deleteConfirmDialog->setTexts(
        tr("Confirm to delete this account?"),
        tr("After account deletion, you can't log in and all data under it will be deleted."),
        tr("Confirm account deletion"), tr("Cancel"));
    m_deleteConfirmDialog->closeOnOk = false;

    // Each flow hides this dialog at some point, so closing a child pop-up has to bring it back.
    // onUpdateUserName relies on the first of these connections too.
    connect(m_modifyNameDialog, &ModifyNameDialog::sg_onclosePop, this, &QWidget::show);
    connect(m_modifyEmailDialog, &ModifyPhoneEmailDialog::sg_onclosePop, this, &QWidget::show);
    connect(m_modifyPhoneDialog, &ModifyPhoneEmailDialog::sg_onclosePop, this, &QWidget::show);
    connect(m_modifyPassWordDialog, &ModifyPassWordDialog::sg_onclosePop, this, &QWidget::show);
    connect(m_deleteAccountDialog, &DeleteAccountDialog::sg_onclosePop, this, &QWidget::show);
    connect(m_deleteConfirmDialog, &BasePopDialog::sg_onclosePop, this, &QWidget::show);

    connect(nameButton, &QPushButton::clicked, this, [this] {
        m_type = 0;
        m_modifyNameDialog->setName(m_nameLabel->text());
        m_modifyNameDialog->showPop();
        hide();
    });
    connect(m_modifyNameDialog, &ModifyNameDialog::sg_modifyName, this, &AccountManagementDialog::updateUserName);
    connect(m_emailButton, &QPushButton::clicked, this, [this] { startAddress(false); });
    connect(m_phoneButton, &QPushButton::clicked, this, [this] { startAddress(true); });
    // Called once for each dialog; a second call for the same one would connect its lambdas again
    // and send each request twice.
    connectAddressDialog(false);
    connectAddressDialog(true);
    connect(m_passwordButton, &QPushButton::clicked, this, &AccountManagementDialog::startPassword);
    connect(deleteButton, &QPushButton::clicked, this, &AccountManagementDialog::startDelete);
    connect(exitButton, &QPushButton::clicked, this, [this] {
        hide();
        emit sg_exitLogin();
    });

    // The password change.
    connect(m_modifyPassWordDialog, &ModifyPassWordDialog::on_stack1CodeChecked, this, [this](const QString &code) {
        // The account is looked up when the signal arrives, not captured here, because the labels
        // are still empty during construction and change with initData.
        const Account account = codeAccount();
        emit verifyCodeChecked(account.name, account.type, code, kAccountPurposePassword);
    });
    connect(m_modifyPassWordDialog, &ModifyPassWordDialog::on_stack1TryAginCode, this, [this] {
        const Account account = codeAccount();
        emit sendVerifyCode(account.name, account.type, kAccountPurposePassword);
    });
    connect(m_modifyPassWordDialog, &ModifyPassWordDialog::on_stack2CodeChecked, this,
            [this](const QString &passWord) {
                const Account account = codeAccount();
                // m_passwordCertificate was stored by onVerifyCodeChecked when the code was
                // accepted, just before the page for the new password opened.
                emit updatePassword(account.name, account.type, m_passwordCertificate, passWord);
            });

    // The deletion.
    connect(m_deleteAccountDialog, &DeleteAccountDialog::on_stack0CodeChecked, this,
            &AccountManagementDialog::deleteChecked);
    // Deletion can be proven by password or by code. The password goes out through deleteChecked
    // and returns in onDeleteChecked; this handler switches to the code, which returns in
    // onVerifyCodeChecked. Both ways end in the confirmation pop-up.
    connect(m_deleteAccountDialog, &DeleteAccountDialog::on_stack0ForgetPassWord, this, [this] {
        // Stops a countdown left from an earlier code; onSendVerifyCode starts a new one once
        // sending has succeeded.
        m_deleteAccountDialog->m_stack1Verify->stopCountdown();
        const Account account = codeAccount();
        emit sendVerifyCode(account.name, account.type, kAccountPurposeDelete);
    });
    connect(m_deleteAccountDialog, &DeleteAccountDialog::on_stack1TryAginCode, this, [this] {
        const Account account = codeAccount();
        emit sendVerifyCode(account.name, account.type, kAccountPurposeDelete);
    });
    connect(m_deleteAccountDialog, &DeleteAccountDialog::on_stack1CodeChecked, this, [this](const QString &code) {
        const Account account = codeAccount();
        emit verifyCodeChecked(account.name, account.type, code, kAccountPurposeDelete);
    });
    connect(m_deleteConfirmDialog, &BasePopDialog::sg_confirm, this, &AccountManagementDialog::confirmDelete);
}

AccountManagementDialog::~AccountManagementDialog()
{
    // Without a parent the child pop-ups have no owner but this dialog.
    if (!parentWidget()) {
        delete m_modifyNameDialog;
        delete m_modifyEmailDialog;
        delete m_modifyPhoneDialog;
        delete m_modifyPassWordDialog;
        delete m_deleteAccountDialog;
        delete m_deleteConfirmDialog;
    }
}

// Brings an area code to a plus sign and at least four digits, padded with zeros on the left: "86"
// and "+86" both give "+0086", and an empty code gives "+0000". A code longer than four digits is
// not cut.
QString AccountManagementDialog::areaCodePrefix(const QString &areaCode)
{
    QString digits = areaCode.trimmed();
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    return QLatin1Char('+') + digits.rightJustified(4, QLatin1Char('0'));
}

// Call this before the rows are used: other methods take an empty email or phone label to mean
// that no such address is bound.
void AccountManagementDialog::initData(const ConfigModel::UserConfig &config)
{
    // toInt gives 0 when the text is not a number.
    m_loginType = config.loginType.toInt();
    m_areaCode = areaCodePrefix(config.areaCode);
    m_nameLabel->setText(config.name);
    UserManager::instance()->setUserName(config.name);
    m_emailLabel->setText(config.email);
    m_phoneLabel->setText(config.caller);
    // The label shows the number alone while requests need the area code in front: "86" and
    // "5550100" make "+00865550100". Without a number the account stays empty, so a bare prefix is
    // not taken for one.
    m_phoneAccount = config.caller.isEmpty() ? QString() : m_areaCode + config.caller;
    m_emailButton->setText(config.email.isEmpty() ? tr("Add") : tr("Modify"));
    m_phoneButton->setText(config.caller.isEmpty() ? tr("Add") : tr("Modify"));
    // The password row depends on having an address, since changing the password needs a code sent
    // to one.
    m_bHasPhoneOrEmail = !config.caller.isEmpty() || !config.email.isEmpty();
    m_passwordRow->setVisible(m_bHasPhoneOrEmail);
    if (m_bHasPhoneOrEmail)
        m_passwordLabel->setText(QStringLiteral("**********"));
    // The frame is 58 pixels lower when the password row is hidden.
    root->setFixedSize(400, m_bHasPhoneOrEmail ? 372 : 314);
    updateCloseButton();
}

void AccountManagementDialog::getView() {}

void AccountManagementDialog::closePop()
{
    hide();
}

// The slots below pass 2 for a failure or refusal and 1 for a success.
void AccountManagementDialog::toast(int type, const QString &text)
{
    Toast::instance()->show(type, text);
}

// The phone comes from m_phoneAccount because its label may lack the area code; the email label
// holds the whole address.
AccountManagementDialog::Account AccountManagementDialog::currentAccount(bool phone) const
{
    if (phone)
        return {m_phoneAccount, kAccountPhoneType};
    return {m_emailLabel->text(), kAccountEmailType};
}

// The account that receives codes for the password and deletion flows. The phone wins when both
// addresses exist; with neither, the result is an empty name with the email type.
AccountManagementDialog::Account AccountManagementDialog::codeAccount() const
{
    return currentAccount(!m_phoneLabel->text().isEmpty());
}

ModifyPhoneEmailDialog *AccountManagementDialog::addressDialog(bool phone) const
{
    return phone ? m_modifyPhoneDialog : m_modifyEmailDialog;
}

// True while the code for the current address still has to be confirmed, and false once the new
// address is being entered. It returns a reference so that callers can assign through it.
bool &AccountManagementDialog::outstanding(bool phone)
{
    return phone ? m_bisOldVertifyPhone : m_bisOldVertifyEmail;
}

// Tells whether the running change replaces an existing address. Unlike outstanding, it keeps its
// value from startAddress to the end of the flow, so the last step can still choose between update
// and bind.
bool &AccountManagementDialog::bound(bool phone)
{
    return phone ? m_bPhoneBound : m_bEmailBound;
}

// Replacing an address uses purpose 4 for the new one. A first address has no current one to
// confirm, so its single code uses purpose 3.
int AccountManagementDialog::newAddressPurpose(bool phone) const
{
    return (phone ? m_bPhoneBound : m_bEmailBound) ? kAccountPurposeNew : kAccountPurposeCurrent;
}

// The dialog has two code pages with separate signals. Those ending in Old concern the address
// already bound; the others concern the one just entered, held in m_stack0Binding. The phone flag
// is captured by value, so each dialog keeps its own meaning.
void AccountManagementDialog::connectAddressDialog(bool phone)
{
    ModifyPhoneEmailDialog *dialog = addressDialog(phone);
    connect(dialog, &ModifyPhoneEmailDialog::on_userCheck, this, &AccountManagementDialog::userCheck);
    connect(dialog, &ModifyPhoneEmailDialog::on_stack1CodeCheckedOld, this, [this, phone](const QString &code) {
        const Account account = currentAccount(phone);
        emit verifyCodeChecked(account.name, account.type, code, kAccountPurposeCurrent);
    });
    connect(dialog, &ModifyPhoneEmailDialog::on_stack1TryAginCodeOld, this, [this, phone] {
        const Account account = currentAccount(phone);
        emit sendVerifyCode(account.name, account.type, kAccountPurposeCurrent);
    });
    connect(dialog, &ModifyPhoneEmailDialog::on_stack1CodeChecked, this, [this, phone, dialog](const QString &code) {
        // Read when the signal arrives, so that the code is checked against the address entered at
        // that time.
        const ModifyStack0Binding *binding = dialog->m_stack0Binding;
        emit verifyCodeChecked(binding->m_account, binding->m_type, code, newAddressPurpose(phone));
    });
    connect(dialog, &ModifyPhoneEmailDialog::on_stack1TryAginCode, this, [this, phone, dialog] {
        const ModifyStack0Binding *binding = dialog->m_stack0Binding;
        emit sendVerifyCode(binding->m_account, binding->m_type, newAddressPurpose(phone));
    });
    // The last step for an account without any address: the chosen password goes out together with
    // the certificate that onVerifyCodeChecked left in the dialog.
    connect(dialog, &ModifyPhoneEmailDialog::sg_stack2CodeChecked, this, [this, phone, dialog](const QString &pw) {
        const QString account = dialog->m_stack0Binding->m_account;
        if (phone)
            emit bindPhone(account, dialog->m_certificate, pw);
        else
            emit bindEmail(account, dialog->m_certificate, pw);
    });
}

// Starts adding or changing an address. As used in this class, the dialog's pages are 0 for the
// code to the current address, 1 for entering the new address, 2 for the code to it and 3 for
// choosing a password.
void AccountManagementDialog::startAddress(bool phone)
{
    m_type = phone ? kAccountPhoneAction : kAccountEmailAction;
    ModifyPhoneEmailDialog *dialog = addressDialog(phone);
    const Account account = currentAccount(phone);
    const QLabel *value = phone ? m_phoneLabel : m_emailLabel;
    // Nothing is bound yet, so there is no old address to confirm and the flow starts at page 1.
    if (value->text().isEmpty()) {
        outstanding(phone) = false;
        bound(phone) = false;
        dialog->initData(QString(), account.type);
        dialog->stackChange(1);
        dialog->showPop();
        hide();
        return;
    }
    dialog->initData(account.name, account.type);
    // Both flags are set before the signal goes out: onSendVerifyCode reads them, and with direct
    // connections it may run before emit returns.
    outstanding(phone) = true;
    bound(phone) = true;
    dialog->m_stack1VerifyOld->stopCountdown();
    // This dialog stays visible until onSendVerifyCode reports success, so a failed send leaves
    // the user on the account page with a toast.
    emit sendVerifyCode(account.name, account.type, kAccountPurposeCurrent);
}

void AccountManagementDialog::startPassword()
{
    m_type = kAccountPasswordAction;
    // The password pop-up is not opened here but in onSendVerifyCode, after the code has gone out.
    m_modifyPassWordDialog->m_stack1Verify->stopCountdown();
    const Account account = codeAccount();
    emit sendVerifyCode(account.name, account.type, kAccountPurposePassword);
}

void AccountManagementDialog::startDelete()
{
    m_type = kAccountDeleteAction;
    hide();
    // With an address the user first proves identity by password or code; without one there is
    // nothing to check against, so the confirmation comes at once.
    if (m_bHasPhoneOrEmail)
        m_deleteAccountDialog->showPop();
    else
        m_deleteConfirmDialog->showPop();
}

void AccountManagementDialog::confirmDelete()
{
    // Drops a certificate kept from an earlier run, so an account without an address sends an
    // empty one.
    if (m_phoneLabel->text().isEmpty() && m_emailLabel->text().isEmpty())
        m_deleteCertificate.clear();
    LOG_LINE(QStringLiteral("delete account confirmed, login type %1").arg(m_loginType));
    emit deleteaccount(m_deleteCertificate, m_loginType);
}

void AccountManagementDialog::onUpdateUserName(bool ok, QString msg)
{
    if (!ok) {
        toast(2, msg);
        return;
    }
    // Emitting the child's own close signal shows this dialog again through the connection made in
    // the constructor, just as when the user closes the pop-up.
    emit m_modifyNameDialog->sg_onclosePop();
    m_modifyNameDialog->hide();
    // The label is not set here; the user data is requested again instead.
    UserManager::instance()->httpUserInfo();
    toast(1, tr("Nickname has been updated"));
}

void AccountManagementDialog::onGetCommonlyCountries(QJsonValue) {}

// Answers the check of a newly entered address. If it is free, a code is sent to it, and
// onSendVerifyCode then opens page 2 because outstanding is false by this time.
void AccountManagementDialog::onUserCheckCode(bool ok, bool registered, QString msg)
{
    LOG_LINE(QStringLiteral("onUserCheckCode %1 %2 %3").arg(ok).arg(registered).arg(msg));
    // The check belongs to the address flows; in another flow there would be no matching address
    // dialog to continue with.
    if (m_type != kAccountEmailAction && m_type != kAccountPhoneAction)
        return;
    if (!ok) {
        toast(2, msg);
        return;
    }
    // A taken address stops here, before a code is sent, and the user stays on the entry page.
    if (registered) {
        toast(2, tr("This account has already been registered."));
        return;
    }
    const bool phone = m_type == kAccountPhoneAction;
    ModifyPhoneEmailDialog *dialog = addressDialog(phone);
    dialog->m_stack1Verify->stopCountdown();
    const ModifyStack0Binding *binding = dialog->m_stack0Binding;
    emit sendVerifyCode(binding->m_account, binding->m_type, newAddressPurpose(phone));
}

// Opens the code page of the flow in m_type. It also runs after a resend, and then clears the
// typed code and starts the countdown again.
void AccountManagementDialog::onSendVerifyCode(bool ok, QString msg)
{
    LOG_LINE(QStringLiteral("TYPE = %1 , m_bisOldVertify = %2 m_bisOldVertify = %3")
                 .arg(m_type)
                 .arg(m_bisOldVertifyEmail)
                 .arg(m_bisOldVertifyPhone));
    if (!ok) {
        toast(2, msg);
        return;
    }
    if (m_type == kAccountEmailAction || m_type == kAccountPhoneAction) {
        const bool phone = m_type == kAccountPhoneAction;
        ModifyPhoneEmailDialog *dialog = addressDialog(phone);
        // Two codes are sent while replacing an address. The first goes to the current address and
        // has to open the pop-up; the second goes to the new one, when the pop-up is already open
        // and only changes its page.
        if (outstanding(phone)) {
            hide();
            Stack1Verify *page = dialog->m_stack1VerifyOld;
            page->m_resendButton->setEnabled(false);
            dialog->showPop();
            page->clearCode();
            page->startCountdown();
            dialog->stackChange(0);
        } else {
            Stack1Verify *page = dialog->m_stack1Verify;
            page->m_resendButton->setEnabled(false);
            page->clearCode();
            page->startCountdown();
            // The page gets the newly entered address, not the bound one, since that is where this
            // code went.
            page->m_account = dialog->m_stack0Binding->m_account;
            page->on_verityCodeSend(phone);
            dialog->stackChange(2);
        }
    } else if (m_type == kAccountPasswordAction) {
        const Account account = codeAccount();
        Stack1Verify *page = m_modifyPassWordDialog->m_stack1Verify;
        page->m_account = account.name;
        page->m_resendButton->setEnabled(false);
        page->startCountdown();
        page->on_verityCodeSend(account.type == kAccountPhoneType);
        page->clearCode();
        // Input left from an earlier attempt is cleared before the pop-up appears.
        m_modifyPassWordDialog->m_stack2ConfirmPassword->clearInput();
        m_modifyPassWordDialog->stackChange(1);
        m_modifyPassWordDialog->showPop();
        hide();
    } else if (m_type == kAccountDeleteAction) {
        // startDelete has already opened this pop-up and hidden the account page, so a page change
        // is enough.
        const Account account = codeAccount();
        Stack1Verify *page = m_deleteAccountDialog->m_stack1Verify;
        page->m_account = account.name;
        page->m_resendButton->setEnabled(false);
        page->startCountdown();
        page->on_verityCodeSend(account.type == kAccountPhoneType);
        page->clearCode();
        m_deleteAccountDialog->stackChange(1);
        LOG_LINE(QStringLiteral("delete account: code sent"));
    }
}

// The meaning of text depends on ok: an error message on failure, the certificate for the next
// request on success.
void AccountManagementDialog::onVerifyCodeChecked(bool ok, QString text)
{
    if (!ok) {
        toast(2, text);
        // The flow stays where it is after a wrong code. For an address, outstanding picks the
        // page the code was typed on, and that field is emptied for another try.
        if (m_type == kAccountEmailAction || m_type == kAccountPhoneAction) {
            const bool phone = m_type == kAccountPhoneAction;
            ModifyPhoneEmailDialog *dialog = addressDialog(phone);
            (outstanding(phone) ? dialog->m_stack1VerifyOld : dialog->m_stack1Verify)->clearCode();
        } else if (m_type == kAccountPasswordAction) {
            m_modifyPassWordDialog->m_stack1Verify->clearCode();
        }
        return;
    }
    if (m_type == kAccountEmailAction || m_type == kAccountPhoneAction) {
        const bool phone = m_type == kAccountPhoneAction;
        ModifyPhoneEmailDialog *dialog = addressDialog(phone);
        // End of the first half of a replacement. The certificate for the old address is kept, the
        // dialog is reset to take the new address, and clearing the flag makes the next code count
        // for that one.
        if (outstanding(phone)) {
            m_oldCertificate = text;
            dialog->initData(QString(), phone ? kAccountPhoneType : kAccountEmailType);
            dialog->stackChange(1);
            dialog->m_stack1VerifyOld->m_resendButton->setEnabled(false);
            outstanding(phone) = false;
            return;
        }
        const QString account = dialog->m_stack0Binding->m_account;
        // A replaced address needs both certificates, the new one and the old. If only the other
        // kind exists, as when a user with a phone adds an email, the address is bound with an
        // empty password argument.
        if (m_bHasPhoneOrEmail && bound(phone)) {
            if (phone)
                emit updateMobile(account, text, m_oldCertificate);
            else
                emit updateEmail(account, text, m_oldCertificate);
        } else if (m_bHasPhoneOrEmail) {
            if (phone)
                emit bindPhone(account, text, QString());
            else
                emit bindEmail(account, text, QString());
        } else {
            // No address yet, so no password: one is chosen before the binding.
            dialog->m_certificate = text;
            dialog->stackChange(3);
        }
    } else if (m_type == kAccountPasswordAction) {
        // Kept for the updatePassword request, which follows once the new password has been
        // entered on page 2.
        m_passwordCertificate = text;
        m_modifyPassWordDialog->stackChange(2);
    } else if (m_type == kAccountDeleteAction) {
        m_deleteConfirmDialog->showPop();
        m_deleteAccountDialog->hide();
        // confirmDelete sends this certificate when the user agrees.
        m_deleteCertificate = text;
    }
}

// On failure the pop-up stays open, so the user can try again without asking for a new code first.
void AccountManagementDialog::onUpdatePassword(bool ok, QString msg)
{
    if (!ok) {
        toast(2, msg);
        return;
    }
    m_modifyPassWordDialog->hide();
    show();
    toast(1, msg);
}

// Ends both ways of binding a first email or phone: directly after the code, or after choosing a
// password.
void AccountManagementDialog::onBind(bool ok, QString msg)
{
    if (!ok) {
        toast(2, msg);
        return;
    }
    if (m_type == kAccountEmailAction || m_type == kAccountPhoneAction) {
        const bool phone = m_type == kAccountPhoneAction;
        ModifyPhoneEmailDialog *dialog = addressDialog(phone);
        (phone ? m_phoneLabel : m_emailLabel)->setText(dialog->m_stack0Binding->m_account);
        // Later codes take the phone from m_phoneAccount and not from the label, so the two are
        // changed together.
        if (phone)
            m_phoneAccount = dialog->m_stack0Binding->m_account;
        dialog->hide();
        show();
    }
    // Also requested when m_type has moved on to another flow, since the binding has succeeded
    // either way.
    UserManager::instance()->httpUserInfo();
}

// Ends the replacement of a bound phone. Unlike onBind it leaves the label alone and only requests
// the user data again.
void AccountManagementDialog::onUpdateMobile(bool ok, QString msg)
{
    if (!ok) {
        toast(2, msg);
        return;
    }
    m_modifyPhoneDialog->hide();
    show();
    toast(1, msg);
    UserManager::instance()->httpUserInfo();
}

// The email counterpart of onUpdateMobile, with the same order: close the pop-up, return to the
// account page, report, then request the data.
void AccountManagementDialog::onUpdateEmail(bool ok, QString msg)
{
    if (!ok) {
        toast(2, msg);
        return;
    }
    m_modifyEmailDialog->hide();
    show();
    toast(1, msg);
    UserManager::instance()->httpUserInfo();
}

// The password way of proving a deletion. As in onVerifyCodeChecked, text is an error message or
// the certificate, and success leads to the confirmation; the account is not deleted until
// confirmDelete runs.
void AccountManagementDialog::onDeleteChecked(bool ok, QString text)
{
    if (!ok) {
        toast(2, text);
        return;
    }
    m_deleteConfirmDialog->showPop();
    m_deleteAccountDialog->hide();
    m_deleteCertificate = text;
}
