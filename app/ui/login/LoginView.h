#pragma once

#include "ui/IScreenViews.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedWidget;
class Stack0Login;
class Stack1Verify;
class Stack2ConfirmPassword;
class Stack3BirthDay;
class Stack4LoginPassword;

// The sign-in screen (LOGIN): seven pages in a rounded panel that carry signing up, signing
// in with a password, resetting a password and signing in with Google or Apple. It never
// talks to the cloud: it emits the requests of ILoginView, and its presenter calls the result
// operations. A completed sign-in is relayed ("loginview"/"updatePanel"), LOGIN is closed, a
// LoginEvent goes to each of the two receivers given, and the view hides, once however many
// results say so. An account check and a code request are answered for the account, kind and
// entry mode they were sent with, whatever the entry page shows when the answer comes; a
// resend while the page's countdown runs asks for nothing. Passwords leave only as MD5
// digests; no password, digest, code, certificate, key or token is logged. GUI thread only.
class LoginView : public QWidget, public ILoginView
{
    Q_OBJECT
public:
    explicit LoginView(QWidget *parent = nullptr);
    ~LoginView() override;

    void load() override;
    void onGetCommonlyCountries(QJsonValue data) override;
    void onUserCheckCode(bool succ, bool exist, QString desc) override;
    void onVerifyCodeChecked(bool succ, QString text) override;
    void onSendVerifyCode(bool succ, QString desc) override;
    void onLogin(bool result, QString desc) override;
    void onGetAppIdLoginUrl(QString url, QString key) override;

    // Where a completed sign-in posts its two LoginEvents (the application object and the
    // presenter manager); a receiver gone by then gets none.
    void setLoginEventReceivers(QObject *application, QObject *manager);
    // The Apple polling interval, DefaultApplePollMs unless a test shortens it.
    void setApplePollInterval(int ms) { m_applePollMs = ms; }
    int applePollInterval() const { return m_applePollMs; }

    static constexpr int DefaultApplePollMs = 2000;

    // The lower-case hexadecimal MD5 digest of the UTF-8 bytes of text ("" has one too).
    static QString getNewMD5data(const QString &text);

    int currentIndex() const;
    QWidget *container() const { return m_container; }
    Stack0Login *accountPage() const { return m_accountPage; }
    Stack1Verify *signUpCodePage() const { return m_signUpCodePage; }
    Stack2ConfirmPassword *signUpPasswordPage() const { return m_signUpPasswordPage; }
    Stack3BirthDay *birthdayPage() const { return m_birthdayPage; }
    Stack4LoginPassword *passwordPage() const { return m_passwordPage; }
    Stack1Verify *resetCodePage() const { return m_resetCodePage; }
    Stack2ConfirmPassword *resetPasswordPage() const { return m_resetPasswordPage; }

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

protected:
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_stack1CodeChecked(QString code);
    void on_stack1TryAginCode();
    void on_stack2CodeChecked(QString code);
    void on_stack3CodeChecked(QString code);
    void on_stack4CodeChecked(QString code);
    void on_stack4ForgetPassWord();
    void on_stack5CodeChecked(QString code);
    void on_stack5TryAginCode();
    void on_stack6CodeChecked(QString code);

private:
    // An account as a request carried it: the account text, its kind and whether the entry
    // page was in phone mode.
    struct RequestAccount
    {
        QString name;
        int type = -1;
        bool phone = false;
    };

    void build();
    // Shows a page with the container at the table's height, or higher where its content needs it.
    void showPage(int index, int height);
    void fitContainer();
    void externalSignIn(const QString &accessToken, const QString &typeStr);
    void requestCheck(const QString &name, int type);
    void requestCode(int purpose);
    // False, with a log line, while the page's resend countdown runs.
    bool mayResend(Stack1Verify *page, const char *step) const;
    // The account under "caller" (phone) or "email"; neither for other kinds.
    void putAccount(QJsonObject &body) const;
    // The account the flow runs for: the one of the last account check answered.
    QString account() const;
    int accountType() const;

    bool m_built = false;
    int m_pageHeight = 0;
    QWidget *m_container = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    Stack0Login *m_accountPage = nullptr;
    Stack1Verify *m_signUpCodePage = nullptr;
    Stack2ConfirmPassword *m_signUpPasswordPage = nullptr;
    Stack3BirthDay *m_birthdayPage = nullptr;
    Stack4LoginPassword *m_passwordPage = nullptr;
    Stack1Verify *m_resetCodePage = nullptr;
    Stack2ConfirmPassword *m_resetPasswordPage = nullptr;

    bool m_bPhoneAccount = false;
    bool m_bLoginBusy = false;
    bool m_handedOver = false;
    RequestAccount m_checkRequest; // the account check sent last
    RequestAccount m_account;      // the account of the last check answered
    RequestAccount m_codeRequest;  // the code request sent last
    QString m_certificate;
    QString m_newPassword;
    QString m_signUpBirthday;
    QString m_appleLoginKey;
    int m_appleTimerId = 0;
    int m_applePollMs = DefaultApplePollMs;
    QPointer<QObject> m_appReceiver;
    QPointer<QObject> m_managerReceiver;
};
