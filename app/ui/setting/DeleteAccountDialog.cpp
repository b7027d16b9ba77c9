/*
 * Stacks a password page and a code page and passes their results on as its own signals, so the
 * owner checks them and picks the next page through stackChange. The one page change started by
 * the pages themselves is the code page's sg_black, which leads back to page 0. Each getView
 * empties both entries before it selects page 0, so nothing typed earlier is seen again.
 */
#include "ui/setting/DeleteAccountDialog.h"

#include "ui/LoginBackButton.h"
#include "ui/Stack1Verify.h"
#include "ui/Stack4LoginPassword.h"
#include "ui/PanelFit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

DeleteAccountDialog::DeleteAccountDialog(QWidget *parent) : BasePopupDialog(parent)
{
    setObjectName(QStringLiteral("DeleteAccountDialog"));
    root->setFixedSize(448, 258);
    auto *column = new QVBoxLayout(root);
    column->setSpacing(0);
    column->setContentsMargins(36, 24, 26, 36);
    m_stack = new QStackedWidget(root);
    column->addWidget(m_stack);

    m_stack4LoginPassword = new Stack4LoginPassword(m_stack);
    m_stack4LoginPassword->m_tipLabel->hide();
    m_stack4LoginPassword->m_backWidget->hide();
    m_stack4LoginPassword->m_titleLabel->setText(tr("delete account"));
    m_stack4LoginPassword->m_forgetButton->setText(tr("Logout via verification code"));
    m_stack1Verify = new Stack1Verify(m_stack);
    // The order of these two calls gives the page numbers that stackChange uses: 0 for the
    // password, 1 for the code.
    m_stack->addWidget(m_stack4LoginPassword);
    m_stack->addWidget(m_stack1Verify);
    m_fit = new PanelFit(root, m_stack, 448);

    connect(m_stack4LoginPassword, &Stack4LoginPassword::sg_loging, this, &DeleteAccountDialog::on_stack0CodeChecked);
    connect(m_stack4LoginPassword, &Stack4LoginPassword::sg_forgetPassWord, this,
            &DeleteAccountDialog::on_stack0ForgetPassWord);
    connect(m_stack1Verify, &Stack1Verify::sg_tryAginCode, this, &DeleteAccountDialog::on_stack1TryAginCode);
    connect(m_stack1Verify, &Stack1Verify::sg_loging, this, &DeleteAccountDialog::on_stack1CodeChecked);
    connect(m_stack1Verify, &Stack1Verify::sg_black, this, [this] { stackChange(0); });
}

void DeleteAccountDialog::stackChange(int page)
{
    // An index outside the stack leaves the current page as it is, and the check below then leaves
    // the height alone too.
    m_stack->setCurrentIndex(page);
    if (page == 0 || page == 1) {
        // The page's height, or more where its texts need it ("Logout via verification code").
        m_fit->setHeight(page == 0 ? 258 : 311);
        updateCloseButton();
    }
}

void DeleteAccountDialog::getView()
{
    m_stack4LoginPassword->clearPassword();
    m_stack1Verify->clearCode();
    stackChange(0);
}

void DeleteAccountDialog::closePop()
{
    // Hidden before the signal goes out, so a directly connected receiver can show the next pop-up
    // without this one still on screen.
    hide();
    emit sg_onclosePop();
}
