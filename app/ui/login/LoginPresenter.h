#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

class LoginBean;

// The presenter of the sign-in page (LOGIN): each request of the page becomes one request to
// the user-account host, each reply goes to the page; a successful sign-in is stored as the
// session. Keeps no state between requests; the page polls the server-mediated sign-in itself.
// Sign-in bodies, codes and keys never reach the log. Deleted by the manager when the page
// closes; GUI thread only.
class LoginPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit LoginPresenter(ILoginView *view);
    ~LoginPresenter() override;

public slots:
    void getCommonlyCountries();
    void userCheck(QString userName, int type);
    void sendVerifyCode(QString userName, int phoneType, int sentType);
    void verifyCodeChecked(QString userName, int type, QString code, int sendType);
    void login(QJsonObject data);
    void forgetLogin(QJsonObject data);
    void getAppIdLoginUrl();
    void getAppIdLoginCode(QString key);

private:
    void onLoginReply(const QByteArray &data);
    void onAppleLoginReply(const QByteArray &data);

    ILoginView *m_view; // not owned
};
