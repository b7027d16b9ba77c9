#pragma once

#include <QString>
#include <QWidget>

class LoginBackButton;
class QLabel;
class QLineEdit;
class QPushButton;

// The page on which the user types the new mobile number (with its calling code) or the
// new e-mail address to bind. Next keeps the account in the cloud's form ("+", the code
// filled to four digits and the number; or the address) with its type and asks the owner
// to check it (sg_userCheck). GUI thread only.
class ModifyStack0Binding : public QWidget
{
    Q_OBJECT
public:
    explicit ModifyStack0Binding(QWidget *parent = nullptr);

    // The current account and its type: 0 shows the phone row, 5 the e-mail row.
    void setAccountType(const QString &account, int type);
    void setBackVisible(bool visible);
    // Empties the entries; the calling code stays.
    void clearInput();

    QString m_account; // the entered account, set by Next
    int m_type = 5;

signals:
    void sg_userCheck(QString account, int type);
    void sg_black();

private:
    void refreshNext();
    void submit();

    LoginBackButton *m_backWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_phoneRow = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    QLineEdit *m_phoneEdit = nullptr;
    QLineEdit *m_emailEdit = nullptr;
    QPushButton *m_nextButton = nullptr;
};
