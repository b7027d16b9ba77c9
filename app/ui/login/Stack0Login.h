#pragma once

#include <QIcon>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QWidget>

class ClickLabel;
class ClickWidget;
class FocusQLineEdit;
class GoogleAuth;
class LoginCountryComboxListMenu;
class QLabel;
class QPushButton;
class QRegExpValidator;

// The first page of the sign-in view: a phone number after a calling code, or an e-mail
// address, turned into the account and its kind (sg_userCheck); sign-in with Google
// (sg_loging with the ID token and "7") or Apple (sg_appIdLoging); the links to the
// agreement and the privacy policy. It keeps the commonly used and the full country list
// and presets the calling code from the cloud's IP location. GUI thread only.
class Stack0Login : public QWidget
{
    Q_OBJECT
public:
    // Account kinds of a submission.
    enum CheckType { Unknown = -1, Phone = 0, Email = 5 };

    explicit Stack0Login(QWidget *parent = nullptr);
    ~Stack0Login() override;

    // Stores the lists, the full one sorted stably by calling code, then asks for the IP location.
    void setCountryLists(QJsonArray commonly, QJsonArray all);
    // Asks the cloud for the calling code of the computer's IP location.
    void getLocalCode();

    // Read by the sign-in view.
    bool m_bShowPhone = false;
    QString m_checkName;
    int m_checkType = Unknown;

    QString callingCode() const { return m_callingCode; }
    QJsonArray commonlyCountries() const { return m_commonlyCountries; }
    QJsonArray allCountries() const { return m_allCountries; }
    // The Google pop-up, null while none is made.
    GoogleAuth *googleAuth() const;
    // The open country menu, null while none is open.
    LoginCountryComboxListMenu *countryMenu() const;

signals:
    void sg_userCheck(QString checkName, int checkType);
    void sg_loging(QString accessToken, QString typeStr);
    void sg_appIdLoging();
    void sg_localCode(QString code, QString path);
    void sg_black(int index);

public slots:
    void on_showCountryListItemSelected(QIcon icon, QString str);
    void on_black(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void submit();
    void showPhone(bool phone);
    void onEntryChanged(FocusQLineEdit *edit, ClickLabel *clear, const QString &text);
    void showCountryMenu();
    void onIpLocationReply(const QByteArray &data);
    void onLocalCode(const QString &code, const QString &path);
    QWidget *buildEntryFrame(const QString &objectName, const QString &icon, FocusQLineEdit *edit,
                             ClickLabel **clear);
    // The Google pop-up, made with its connection when there is none.
    GoogleAuth *googleAuthPop();

    QLabel *m_flagLabel = nullptr;
    QLabel *m_codeLabel = nullptr;
    FocusQLineEdit *m_phoneEdit = nullptr;
    QString m_callingCode = QStringLiteral("65");
    FocusQLineEdit *m_emailEdit = nullptr;
    QRegExpValidator *m_emailValidator = nullptr;
    QPushButton *m_submitButton = nullptr;
    QString m_activeButtonStyle;
    QString m_inactiveButtonStyle;
    QString m_emptyEntryStyle;
    QString m_filledEntryStyle;
    QPointer<GoogleAuth> m_googleAuth; // hides on close; made anew if it is gone
    QJsonArray m_commonlyCountries;
    QJsonArray m_allCountries;

    ClickWidget *m_codeButton = nullptr;
    QWidget *m_phoneRow = nullptr;
    QWidget *m_phoneFrame = nullptr;
    QWidget *m_emailFrame = nullptr;
    ClickLabel *m_phoneClear = nullptr;
    ClickLabel *m_emailClear = nullptr;
    ClickLabel *m_phoneMethod = nullptr;
    ClickLabel *m_emailMethod = nullptr;
    QPointer<LoginCountryComboxListMenu> m_countryMenu; // the open one; it has no parent
};
