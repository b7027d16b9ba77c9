#pragma once

#include "ui/IScreenViews.h"

#include <QWidget>

// The sign-in page (LOGIN); an empty page until the sign-in screens are built. It hands data
// to other views through sg_deliverDataToRecord and says when it is done with onClose("LOGIN").
class LoginView : public QWidget, public ILoginView
{
    Q_OBJECT
public:
    explicit LoginView(QWidget *parent = nullptr);

    void load() override;
    void onGetCommonlyCountries(QJsonValue data) override;
    void onUserCheckCode(bool succ, bool exist, QString desc) override;
    void onVerifyCodeChecked(bool succ, QString text) override;
    void onSendVerifyCode(bool succ, QString desc) override;
    void onLogin(bool result, QString desc) override;
    void onGetAppIdLoginUrl(QString url, QString key) override;

signals:
    void onShow() override;
    void onHide() override;
    void onClose(QString name) override;
    void onSwitch(QString name, QString parentname = QString()) override;
    void getCommonlyCountries() override;
    void userCheck(QString userName, int type) override;
    void sendVerifyCode(QString userName, int type, int sendType) override;
    void verifyCodeChecked(QString userName, int type, QString code, int sendType) override;
    void login(QJsonObject data) override;
    void forgetLogin(QJsonObject data) override;
    void getAppIdLoginUrl() override;
    void getAppIdLoginCode(QString key) override;
    void sg_deliverDataToRecord(QString from, QString data);

private:
    bool m_built = false;
};
