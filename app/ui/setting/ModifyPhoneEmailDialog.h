#pragma once

#include "ui/BasePopupDialog.h"

#include <QJsonValue>

class ModifyStack0Binding;
class QStackedWidget;
class PanelFit;
class Stack1Verify;
class Stack2ConfirmPassword;

// The e-mail or mobile-number pop-up of the account dialog: page 0 the code sent to the
// current address, 1 the new address, 2 the code sent to the new address, 3 a password for
// an account that has none yet. It relays the pages' results; its owner moves it between
// pages. Closing only hides it and emits sg_onclosePop. GUI thread only.
class ModifyPhoneEmailDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit ModifyPhoneEmailDialog(QWidget *parent = nullptr);

    // Prepares the pages for the current account ("" when none is bound) of type 0 or 5.
    void initData(QString account, int type);
    // Page 0 to 3 at content height 311, 224, 311 or 338, more where the page's texts need
    // it (3 also empties its entries); another number changes only the page.
    void stackChange(int page);
    // Empties both code pages and the new address.
    void getView() override;
    // Hands the commonly used countries (the resource's when none are given) and all
    // countries of the resource to the new-address page.
    void onGetCommonlyCountries(QJsonValue commonly);
    // The account as shown to the user: the address, or "+<code> <number>" for a phone.
    static QString displayAccount(const QString &account, int type);

    Stack1Verify *m_stack1VerifyOld = nullptr;
    ModifyStack0Binding *m_stack0Binding = nullptr;
    Stack1Verify *m_stack1Verify = nullptr;
    Stack2ConfirmPassword *m_stack2ConfirmPassword = nullptr;
    QString m_certificate; // the new address's certificate, kept for the password page

signals:
    void sg_onclosePop();
    void on_stack1CodeCheckedOld(QString code);
    void on_stack1TryAginCodeOld();
    void on_userCheck(QString checkName, int checkType);
    void on_stack1CodeChecked(QString code);
    void on_stack1TryAginCode();
    void sg_stack2CodeChecked(QString passWord);

public slots:
    void closePop() override;
    void on_stack2CodeChecked(QString passWord);

private:
    QStackedWidget *m_stack = nullptr;
    PanelFit *m_fit = nullptr; // child of root
};
