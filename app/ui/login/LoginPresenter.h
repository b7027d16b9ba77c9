#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

class LoginBean;

// The presenter of the sign-in page (LOGIN): each request of the page becomes one request to
// the user-account host, each reply goes to the page; a successful sign-in is stored as the
// session. Of the account checks, code requests and code checks only the answer to the one
// sent last reaches the page: an older one is about an account the page has left. The page
// ticks the server-mediated sign-in's polls; a tick while a poll is out sends none, and a
// network failure of the polls shows its toast once until a poll is answered again.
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
    // True when serial is the request of its kind sent last; else logs the dropped answer.
    static bool latest(int serial, int latestSerial, const char *kind);
    void onLoginReply(const QByteArray &data);
    void onAppleLoginReply(const QByteArray &data);

    ILoginView *m_view; // not owned
    // Numbers of the requests sent last, of each kind whose answers may overtake each other.
    int m_checkSerial = 0;
    int m_sendSerial = 0;
    int m_verifySerial = 0;
    bool m_applePollOut = false;
    bool m_applePollsFailing = false; // the toast of this run of failures was shown
};
