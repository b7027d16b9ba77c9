#pragma once

#include <QString>
#include <QWidget>

class FocusQLineEdit;
class LoginBackButton;
class LoginPasswordFrame;
class QPushButton;

// The page on which the user chooses a password: a first entry and a repeat entry. Done
// (or Return) checks the first against the password rule and then against the repeat and
// hands the password to the owner in clear (sg_loging); the owner hashes it. Never logs a
// password. GUI thread only.
class Stack2ConfirmPassword : public QWidget
{
    Q_OBJECT
public:
    explicit Stack2ConfirmPassword(QWidget *parent = nullptr);

    // Empties the first entry, then the repeat entry.
    void clearInput();

    LoginBackButton *m_backWidget = nullptr;

signals:
    void sg_loging(QString passWord);
    void sg_black();

public slots:
    void on_black(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onEntryChanged(LoginPasswordFrame *frame, FocusQLineEdit *other, const QString &text);
    void checkPassword();

    QString m_activeButtonStyle;
    QString m_inactiveButtonStyle;
    QString m_emptyEntryStyle;
    QString m_filledEntryStyle;
    QPushButton *m_doneButton = nullptr;
    FocusQLineEdit *m_twoPasswordCodeE = nullptr;
    FocusQLineEdit *m_onePasswordCodeE = nullptr;
};
