/*
 * Leads through up to four pages: code for the old address, new address, code for the new address,
 * and a password. The owner calls initData to fit titles, hints and back buttons to the account,
 * and stackChange to move on once a page's result has been checked. Going back is handled here.
 * Phone accounts are expected as "+", a calling code of four digits and the number, which
 * displayAccount turns into a readable form.
 */
#include "ui/setting/ModifyPhoneEmailDialog.h"

#include "ui/LoginBackButton.h"
#include "ui/PanelFit.h"
#include "ui/Stack1Verify.h"
#include "ui/Stack2ConfirmPassword.h"
#include "ui/setting/ModifyStack0Binding.h"

#include <QBoxLayout>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>

ModifyPhoneEmailDialog::ModifyPhoneEmailDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("ModifyPhoneEmailDialog"));
    root->setFixedSize(448, 258);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(26, 24, 26, 36);
    m_stack = new QStackedWidget(root);
    column->addWidget(m_stack);

    m_stack1VerifyOld = new Stack1Verify(m_stack);
    m_stack1VerifyOld->setObjectName(QStringLiteral("oldAccountPage"));
    m_stack1VerifyOld->m_bNewAccount = false;
    m_stack0Binding = new ModifyStack0Binding(m_stack);
    m_stack1Verify = new Stack1Verify(m_stack);
    m_stack1Verify->setObjectName(QStringLiteral("newAccountPage"));
    m_stack1Verify->m_bNewAccount = false;
    m_stack2ConfirmPassword = new Stack2ConfirmPassword(m_stack);
    // The order of adding gives the page numbers 0 to 3 used by stackChange and by the back
    // connections below.
    m_stack->addWidget(m_stack1VerifyOld);
    m_stack->addWidget(m_stack0Binding);
    m_stack->addWidget(m_stack1Verify);
    m_stack->addWidget(m_stack2ConfirmPassword);
    m_fit = new PanelFit(root, m_stack, 448);

    connect(m_stack1VerifyOld, &Stack1Verify::sg_loging, this, &ModifyPhoneEmailDialog::on_stack1CodeCheckedOld);
    connect(m_stack1VerifyOld, &Stack1Verify::sg_tryAginCode, this, &ModifyPhoneEmailDialog::on_stack1TryAginCodeOld);
    connect(m_stack0Binding, &ModifyStack0Binding::sg_userCheck, this, &ModifyPhoneEmailDialog::on_userCheck);
    // Going back to page 0 also empties its code entry, so the user has to type a code again. The
    // two other back steps only change the page.
    connect(m_stack0Binding, &ModifyStack0Binding::sg_black, this, [this] {
        stackChange(0);
        m_stack1VerifyOld->clearCode();
    });
    connect(m_stack1Verify, &Stack1Verify::sg_loging, this, &ModifyPhoneEmailDialog::on_stack1CodeChecked);
    connect(m_stack1Verify, &Stack1Verify::sg_tryAginCode, this, &ModifyPhoneEmailDialog::on_stack1TryAginCode);
    connect(m_stack1Verify, &Stack1Verify::sg_black, this, [this] { stackChange(1); });
    // Goes to a slot, not straight to a signal, because the pop-up has to close before the
    // password is passed on.
    connect(m_stack2ConfirmPassword, &Stack2ConfirmPassword::sg_loging, this,
            &ModifyPhoneEmailDialog::on_stack2CodeChecked);
    connect(m_stack2ConfirmPassword, &Stack2ConfirmPassword::sg_black, this, [this] { stackChange(2); });
}

void ModifyPhoneEmailDialog::initData(QString account, int type)
{
    m_stack0Binding->setAccountType(account, type);
    // Shown again each time, because an earlier call with an empty account may have hidden it.
    m_stack0Binding->setBackVisible(true);
    m_stack1VerifyOld->m_account = account;
    m_stack1Verify->m_account = account;
    if (type == 0 || type == 5) {
        if (type == 0) {
            // A null value stands for "no list given", so the new-address page starts with the
            // countries of the resource until others are handed in.
            onGetCommonlyCountries(QJsonValue());
            m_stack1VerifyOld->m_titleLabel->setText(tr("Modify phone"));
        }
        if (type == 5)
            m_stack1VerifyOld->m_titleLabel->setText(tr("Modify Email"));
        m_stack1Verify->on_verityCodeSend(type == 0);
        m_stack1VerifyOld->on_verityCodeSend(type == 0);
    }
    m_stack1Verify->m_backWidget->show();
    m_stack1VerifyOld->m_backWidget->hide();
    if (!account.isEmpty()) {
        const QString sentTo = tr("Verification code has been sent to") + QLatin1Char(' ') + displayAccount(account, type);
        for (Stack1Verify *page : {m_stack1Verify, m_stack1VerifyOld})
            if (auto *tip = page->findChild<QLabel *>(QStringLiteral("tipLabel")))
                tip->setText(sentTo);
    } else {
        // Without a current address there is no old code to go back to, so the new-address page
        // loses its back button. The title set further up for the old-address page is replaced as
        // well.
        m_stack0Binding->setBackVisible(false);
        m_stack1VerifyOld->m_titleLabel->setText(tr("Please enter the verification code"));
        m_stack1Verify->m_titleLabel->setText(tr("Please enter the verification code"));
    }
}

void ModifyPhoneEmailDialog::stackChange(int page)
{
    static const int heights[] = {311, 224, 311, 338};
    m_stack->setCurrentIndex(page);
    // Leaves before heights is read, so -1 or 4 cannot index past the four entries.
    if (page < 0 || page > 3)
        return;
    // The password entries are emptied on entering the page, as getView does not touch them.
    if (page == 3)
        m_stack2ConfirmPassword->clearInput();
    // The page's height, or more where its texts need it (the code page's spam hint).
    m_fit->setHeight(heights[page]);
    updateCloseButton();
}

void ModifyPhoneEmailDialog::getView()
{
    m_stack1VerifyOld->clearCode();
    m_stack1Verify->clearCode();
    m_stack0Binding->clearInput();
}

QString ModifyPhoneEmailDialog::displayAccount(const QString &account, int type)
{
    // Five characters are the least that hold "+" and a four-digit code. E-mail addresses and
    // phones in another form are returned unchanged.
    if (type != 0 || account.size() < 5 || !account.startsWith(QLatin1Char('+')))
        return account;
    QString code = account.mid(1, 4);
    // Strips the filling zeros but keeps the last digit, so "0000" becomes "0". Example:
    // "+00861234567" gives the code "0086", then "86", and the result "+86 1234567".
    while (code.size() > 1 && code.startsWith(QLatin1Char('0')))
        code.remove(0, 1);
    return QLatin1Char('+') + code + QLatin1Char(' ') + account.mid(5);
}

void ModifyPhoneEmailDialog::onGetCommonlyCountries(QJsonValue commonly)
{
    // Anything but an array counts as an empty list and so leads to the fallback below.
    QJsonArray given = commonly.isArray() ? commonly.toArray() : QJsonArray();
    QFile file(QStringLiteral(":/json/Resources/json/CountryCode.json"));
    QJsonObject resource;
    // If the resource can't be opened or parsed, the object stays empty: the full list is then
    // empty, and the common one holds just what the caller gave.
    if (file.open(QIODevice::ReadOnly))
        resource = QJsonDocument::fromJson(file.readAll()).object();
    if (given.isEmpty())
        given = resource.value(QLatin1String("commonlyArray")).toArray();
    m_stack0Binding->setCountryLists(given, resource.value(QLatin1String("allArray")).toArray());
}

void ModifyPhoneEmailDialog::closePop()
{
    hide();
    emit sg_onclosePop();
}

void ModifyPhoneEmailDialog::on_stack2CodeChecked(QString passWord)
{
    // The order matters to the owner: sg_onclosePop arrives first, the password after it.
    closePop();
    emit sg_stack2CodeChecked(passWord);
}
