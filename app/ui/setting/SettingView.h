#pragma once

#include "ui/IScreenViews.h"

#include <QWidget>

class AccountManagementDialog;

// The settings page (SETTING); so far only its account part: the account dialog, made once,
// whose requests it relays to its presenter and whose replies it hands back, and the
// sign-out (confirmed, or after a deletion). It hands data to other views through
// sg_deliverDataToRecord.
class SettingView : public QWidget, public ISettingView
{
    Q_OBJECT
public:
    explicit SettingView(QWidget *parent = nullptr);
    ~SettingView() override;

    void load() override;
    void onUpdateUserName(bool succ, QString desc) override;
    void onGetCommonlyCountries(QJsonValue data) override;
    void onDeleteAccount(bool succ, QString desc) override;
    void onUserCheckCode(bool succ, bool exist, QString desc) override;
    void onVerifyCodeChecked(bool succ, QString text) override;
    void onUpdatePassword(bool succ, QString desc) override;
    void onSendVerifyCode(bool succ, QString desc) override;
    void onBind(bool succ, QString desc) override;
    void onUpdateMobile(bool succ, QString desc) override;
    void onUpdateEmail(bool succ, QString desc) override;
    void onDeleteChecked(bool succ, QString text) override;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void updateUserName(QString newName) override;
    void getCommonlyCountries() override;
    void deleteaccount(QString code, int type) override;
    void userCheck(QString userName, int type) override;
    void sendVerifyCode(QString userName, int type, int sendType) override;
    void verifyCodeChecked(QString userName, int type, QString code, int sendType) override;
    void updatePassword(QString userName, int type, QString code, QString newPassWord) override;
    void bindEmail(QString emial, QString code, QString passWord) override;
    void bindPhone(QString phone, QString code, QString passWord) override;
    void updateMobile(QString phone, QString code, QString oldCode) override;
    void updateEmail(QString phone, QString code, QString oldCode) override;
    void deleteChecked(QString passWord) override;
    void sg_deliverDataToRecord(QString from, QString data);

public slots:
    // The "Account management" entry: fresh user information, then the account dialog.
    void showAccountManagement();
    // Asks to confirm the sign-out; a confirmation signs out.
    void confirmLoginOut();

public:
    AccountManagementDialog *accountDialog() const { return m_accountDialog; }

private:
    void loginOut();

    bool m_built = false;
    AccountManagementDialog *m_accountDialog = nullptr;
};
