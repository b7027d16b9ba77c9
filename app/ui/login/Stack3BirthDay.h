#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>

class LoginBackButton;
class QPushButton;
class loginBaseFocusQLineEdit;

// The last page of signing up: year, month and day of the birthday. Sign up checks the
// date and the age: under 14 it refuses with a toast, from 14 to 17 the user confirms the
// statements of a LoginStatementDialog first, from 18 on it emits the birthday
// ("yyyy-MM-dd") at once. Never talks to the cloud. GUI thread only.
class Stack3BirthDay : public QWidget
{
    Q_OBJECT
public:
    explicit Stack3BirthDay(QWidget *parent = nullptr);

    // Today's date for the age, the system's date unless a test sets another clock.
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }

    LoginBackButton *m_backWidget = nullptr;

signals:
    void sg_loging(QString code);
    void sg_black();

public slots:
    void on_DialogChecked();
    void on_black(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateSignUpButton();
    void checkBirthday();

    QString m_activeButtonStyle;
    QString m_inactiveButtonStyle;
    QString m_yearText;
    QString m_monthText;
    QString m_dayText;
    QPushButton *m_signUpButton = nullptr;
    int m_minAge = 14;
    int m_adultAge = 18;
    QString m_birthday;
    loginBaseFocusQLineEdit *m_yearEdit = nullptr;
    loginBaseFocusQLineEdit *m_monthEdit = nullptr;
    loginBaseFocusQLineEdit *m_dayEdit = nullptr;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
};
