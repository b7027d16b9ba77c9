#pragma once

#include <QString>
#include <QWidget>

class ClickLabel;
class FocusQLineEdit;
class LoginBackButton;
class QLabel;
class QPushButton;

// The page that asks for the password of an existing account, with a show/hide eye and
// "Forgot password". Next (or Return) hands the typed password to the owner in clear
// (sg_loging) and empties the entry; the owner hashes it. Never logs a password. GUI
// thread only.
class Stack4LoginPassword : public QWidget
{
    Q_OBJECT
public:
    explicit Stack4LoginPassword(QWidget *parent = nullptr);

    // The account line: type 0 a phone account ("+0086…"), any other an e-mail address.
    void initData(QString account, int type);
    void clearPassword();

    QPushButton *m_nextButton = nullptr;
    QPushButton *m_forgetButton = nullptr;
    QLabel *m_tipLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    LoginBackButton *m_backWidget = nullptr;

signals:
    void sg_loging(QString passWord);
    void sg_forgetPassWord();
    void sg_black();

public slots:
    void on_black(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onEntryChanged(const QString &text);
    void toggleEcho();
    void submit();

    QString m_activeButtonStyle;
    QString m_inactiveButtonStyle;
    QString m_emptyEntryStyle;
    QString m_filledEntryStyle;
    FocusQLineEdit *m_passwordEdit = nullptr;
    ClickLabel *m_eyeLabel = nullptr;
};
