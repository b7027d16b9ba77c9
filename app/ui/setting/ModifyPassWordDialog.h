#pragma once

#include "ui/BasePopupDialog.h"

class QStackedWidget;
class QVBoxLayout;
class Stack1Verify;
class Stack2ConfirmPassword;
class Stack4LoginPassword;

// The password pop-up of the account dialog: page 0 the current password, 1 the code sent
// to the account, 2 the new password. It relays the pages' results; its owner moves it
// between pages. Closing only hides it and emits sg_onclosePop. GUI thread only.
class ModifyPassWordDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit ModifyPassWordDialog(QWidget *parent = nullptr);

    // Page 0, 1 or 2 at content height 303, 311 or 332; another number changes only the page.
    void stackChange(int page);
    void getView() override;

    Stack4LoginPassword *m_stack4LoginPassword = nullptr;
    Stack1Verify *m_stack1Verify = nullptr;
    Stack2ConfirmPassword *m_stack2ConfirmPassword = nullptr;

signals:
    void sg_onclosePop();
    void on_stack4CodeChecked(QString passWord);
    void on_stack4ForgetPassWord();
    void on_stack1CodeChecked(QString code);
    void on_stack1TryAginCode();
    void on_stack2CodeChecked(QString passWord);

public slots:
    void closePop() override;

private:
    QStackedWidget *m_stack = nullptr;
};
