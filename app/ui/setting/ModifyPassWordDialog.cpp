/*
 * Holds three pages, the current password, a code and the new password, and relays what they
 * report to the owner, who does the checking and moves forward with stackChange. Going back is
 * handled here: from the new password to the code, and from the code to the current password. The
 * pop-up starts on the code page, and getView does not reset it, so the owner has to choose the
 * page and empty the entries when a fresh start is wanted.
 */
#include "ui/setting/ModifyPassWordDialog.h"

#include "ui/LoginBackButton.h"
#include "ui/Stack1Verify.h"
#include "ui/Stack2ConfirmPassword.h"
#include "ui/Stack4LoginPassword.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>

ModifyPassWordDialog::ModifyPassWordDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("ModifyPassWordDialog"));
    root->setFixedSize(448, 258);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(36, 24, 36, 36);
    m_stack = new QStackedWidget(root);
    column->addWidget(m_stack);

    m_stack4LoginPassword = new Stack4LoginPassword(m_stack);
    m_stack4LoginPassword->m_backWidget->hide();
    m_stack4LoginPassword->m_tipLabel->hide();
    m_stack1Verify = new Stack1Verify(m_stack);
    m_stack1Verify->m_titleLabel->setText(tr("Forgot password"));
    m_stack1Verify->m_backWidget->hide();
    m_stack1Verify->m_bNewAccount = false;
    m_stack2ConfirmPassword = new Stack2ConfirmPassword(m_stack);
    // The order of adding fixes the page numbers 0, 1 and 2, which the heights in stackChange rely
    // on.
    m_stack->addWidget(m_stack4LoginPassword);
    m_stack->addWidget(m_stack1Verify);
    m_stack->addWidget(m_stack2ConfirmPassword);

    connect(m_stack4LoginPassword, &Stack4LoginPassword::sg_loging, this, &ModifyPassWordDialog::on_stack4CodeChecked);
    connect(m_stack4LoginPassword, &Stack4LoginPassword::sg_forgetPassWord, this,
            &ModifyPassWordDialog::on_stack4ForgetPassWord);
    connect(m_stack1Verify, &Stack1Verify::sg_loging, this, &ModifyPassWordDialog::on_stack1CodeChecked);
    connect(m_stack1Verify, &Stack1Verify::sg_tryAginCode, this, &ModifyPassWordDialog::on_stack1TryAginCode);
    connect(m_stack1Verify, &Stack1Verify::sg_black, this, [this] { stackChange(0); });
    connect(m_stack2ConfirmPassword, &Stack2ConfirmPassword::sg_loging, this,
            &ModifyPassWordDialog::on_stack2CodeChecked);
    connect(m_stack2ConfirmPassword, &Stack2ConfirmPassword::sg_black, this, [this] { stackChange(1); });
    // Also replaces the first height of 258 with 311, the one for page 1.
    stackChange(1);
}

void ModifyPassWordDialog::stackChange(int page)
{
    static const int heights[] = {303, 311, 332};
    m_stack->setCurrentIndex(page);
    // Guards the array: a number such as 3 or -1 must not be used as an index into the three
    // heights.
    if (page >= 0 && page <= 2) {
        root->setFixedSize(448, heights[page]);
        updateCloseButton();
    }
}

// Intentionally does nothing: the page and the entries stay as the owner prepared them before
// showing.
void ModifyPassWordDialog::getView() {}

void ModifyPassWordDialog::closePop()
{
    hide();
    emit sg_onclosePop();
}
