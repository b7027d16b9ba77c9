#pragma once

#include "ui/BasePopupDialog.h"

class QStackedWidget;
class Stack1Verify;
class PanelFit;
class Stack4LoginPassword;

// The account deletion pop-up: page 0 the account's password (with "Logout via
// verification code"), page 1 the code sent to the account. It relays the pages'
// results; the account dialog moves it. Every showing starts empty on page 0; closing
// only hides it and emits sg_onclosePop. GUI thread only.
class DeleteAccountDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit DeleteAccountDialog(QWidget *parent = nullptr);

    // Page 0 at content height 258, page 1 at 311 (more where the page's texts need it);
    // another number changes only the page.
    void stackChange(int page);
    // Empties both pages and shows page 0.
    void getView() override;

    Stack4LoginPassword *m_stack4LoginPassword = nullptr;
    Stack1Verify *m_stack1Verify = nullptr;

signals:
    void sg_onclosePop();
    void on_stack0CodeChecked(QString code);
    void on_stack0ForgetPassWord();
    void on_stack1TryAginCode();
    void on_stack1CodeChecked(QString code);

public slots:
    void closePop() override;

private:
    QStackedWidget *m_stack = nullptr;
    PanelFit *m_fit = nullptr; // child of root
};
