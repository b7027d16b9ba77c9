#pragma once

#include "config/ConfigModel.h"
#include "ui/BasePopupDialog.h"

#include <QJsonValue>

class BasePopDialog;
class DeleteAccountDialog;
class ModifyNameDialog;
class ModifyPassWordDialog;
class ModifyPhoneEmailDialog;
class QLabel;
class QPushButton;

// The account pop-up of the settings page: nickname, e-mail address, mobile number and a
// masked password, each with a button that starts a change, plus "Delete account" and
// "Exit account". It never talks to the cloud: every request leaves as a signal, every
// reply comes back through an on... operation, and the current action (m_type) with its
// flags decides what a reply means. Moves the user through its child pop-ups, which
// belong to its parent; at most one of them and the dialog is visible. Passwords, codes
// and certificates go only into their requests, never into the log. GUI thread only.
class AccountManagementDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit AccountManagementDialog(QWidget *parent = nullptr);
    ~AccountManagementDialog() override;

    void initData(const ConfigModel::UserConfig &config);
    void getView() override;

    // The "+" and the calling code filled to four digits, as the code pages read it.
    static QString areaCodePrefix(const QString &areaCode);

public slots:
    void closePop() override;

    void onUpdateUserName(bool ok, QString msg);
    void onGetCommonlyCountries(QJsonValue data);
    void onUserCheckCode(bool ok, bool registered, QString msg);
    void onVerifyCodeChecked(bool ok, QString text);
    void onUpdatePassword(bool ok, QString msg);
    void onSendVerifyCode(bool ok, QString msg);
    void onBind(bool ok, QString msg);
    void onUpdateMobile(bool ok, QString msg);
    void onUpdateEmail(bool ok, QString msg);
    void onDeleteChecked(bool ok, QString text);

signals:
    void updateUserName(QString newName);
    void getCommonlyCountries();
    void deleteaccount(QString code, int type);
    void userCheck(QString userName, int type);
    void sendVerifyCode(QString userName, int type, int sendType);
    void verifyCodeChecked(QString userName, int type, QString code, int sendType);
    void updatePassword(QString userName, int type, QString code, QString newPassWord);
    void bindEmail(QString emial, QString code, QString passWord);
    void bindPhone(QString phone, QString code, QString passWord);
    void updateMobile(QString phone, QString code, QString oldcode);
    void updateEmail(QString phone, QString code, QString oldcode);
    void deleteChecked(QString passWord);
    void sg_exitLogin();
    void sg_confirm();

private:
    struct Account
    {
        QString name;
        int type;
    };

    void connectAddressDialog(bool phone);
    void startAddress(bool phone);
    void startPassword();
    void startDelete();
    void confirmDelete();

    // The current address of a kind; the mobile number, else the e-mail, for codes.
    Account currentAccount(bool phone) const;
    Account codeAccount() const;
    ModifyPhoneEmailDialog *addressDialog(bool phone) const;
    bool &outstanding(bool phone);
    bool &bound(bool phone);
    int newAddressPurpose(bool phone) const;
    static void toast(int type, const QString &text);

    QWidget *m_passwordRow = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_emailLabel = nullptr;
    QLabel *m_phoneLabel = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QPushButton *m_emailButton = nullptr;
    QPushButton *m_phoneButton = nullptr;
    QPushButton *m_passwordButton = nullptr;
    ModifyNameDialog *m_modifyNameDialog = nullptr;
    ModifyPhoneEmailDialog *m_modifyEmailDialog = nullptr;
    ModifyPhoneEmailDialog *m_modifyPhoneDialog = nullptr;
    ModifyPassWordDialog *m_modifyPassWordDialog = nullptr;
    DeleteAccountDialog *m_deleteAccountDialog = nullptr;
    BasePopDialog *m_deleteConfirmDialog = nullptr;
    QString m_deleteCertificate;
    int m_type = 0;
    int m_loginType = 0;
    QString m_areaCode;
    // The phone as requests name it: the area code and the stored number, or after a first
    // binding the bound account text, which already starts with its area code.
    QString m_phoneAccount;
    QString m_passwordCertificate;
    bool m_bisOldVertifyEmail = false;
    bool m_bEmailBound = false;
    bool m_bisOldVertifyPhone = false;
    bool m_bPhoneBound = false;
    bool m_bHasPhoneOrEmail = false;
    QString m_oldCertificate;
};
