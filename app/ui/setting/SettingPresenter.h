#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the settings page (SETTING): the account requests of the page, each one
// request under "clientbizservice" on the business host, each reply to the page. Passwords
// leave only as their MD5 digest; no password, digest or code reaches the log. Keeps no state
// between requests; GUI thread only.
class SettingPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit SettingPresenter(ISettingView *view);

    // The MD5 digest of text's UTF-8 bytes as 32 lower-case hexadecimal digits; "" for "".
    static QString getNewMD5data(const QString &text);

public slots:
    void updateUserName(QString newName);
    void getCommonlyCountries();
    void deleteaccount(QString code, int type);
    void userCheck(QString userName, int type);
    void sendVerifyCode(QString userName, int phoneType, int sentType);
    void verifyCodeChecked(QString userName, int type, QString code, int sendType);
    void updatePassword(QString userName, int type, QString code, QString newPassWord);
    void bindEmail(QString email, QString code, QString passWord);
    void bindPhone(QString email, QString code, QString passWord);
    void updateMobile(QString phone, QString code, QString oldCode);
    void updateEmail(QString email, QString code, QString oldCode);
    void deleteChecked(QString passWord);

private:
    using Result = void (ISettingView::*)(bool, QString);
    // A callback that hands an envelope-only reply to the view's result operation.
    std::function<void(QByteArray)> toView(Result result);

    ISettingView *m_view; // not owned
};
