#pragma once

#include <QIcon>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QWidget>

class ClickLabel;
class ClickWidget;
class FocusQLineEdit;
class LoginBackButton;
class LoginCountryComboxListMenu;
class QLabel;
class QPushButton;

// The page on which the user types the new phone number (with its calling code, picked from
// the country menu or preset from the IP location) or the new e-mail address to bind. Next,
// or Return, builds the account in the cloud's form ("+", the code filled to four digits and
// the number; or a fully valid address) and asks the owner to check it (sg_userCheck).
// GUI thread only.
class ModifyStack0Binding : public QWidget
{
    Q_OBJECT
public:
    explicit ModifyStack0Binding(QWidget *parent = nullptr);

    // The owner's current account and its type: 0 shows the phone row, others the e-mail row.
    void setAccountType(const QString &account, int type);
    void setBackVisible(bool visible);
    // Sorts the full list stably by calling code, keeps both, then looks the country up.
    void setCountryLists(QJsonArray commonly, QJsonArray all);
    // Empties both entries; the calling code stays.
    void clearInput();
    // Asks the cloud for the calling code of the user's IP location.
    void getLocalCode();
    // Builds the account and emits sg_userCheck; an invalid address only shows a toast.
    void loging();

    // The open country menu, if any.
    LoginCountryComboxListMenu *countryMenu() const;

    QString m_account; // the entered account, set by loging
    int m_type = 5;
    QString m_localCode = QStringLiteral("65");
    QJsonArray m_commonlyCountries;
    QJsonArray m_allCountries; // sorted by calling code

signals:
    void sg_userCheck(QString account, int type);
    void sg_black();
    void sg_localCode(QString code, QString flagPath);

public slots:
    // A row of the country menu: its flag and its text, whose code follows the last "+".
    void on_showCountryListItemSelected(QIcon icon, QString text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeInputRow(const QString &objectName, const QString &icon, FocusQLineEdit *edit, ClickLabel **clear);
    void onEditChanged(FocusQLineEdit *edit, ClickLabel *clear, const QString &text);
    void onLocalCode(const QString &code, const QString &flagPath);
    void showCountryMenu();

    LoginBackButton *m_backWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_phoneRow = nullptr;
    ClickWidget *m_countryPicker = nullptr;
    QLabel *m_flagLabel = nullptr;
    QLabel *m_codeLabel = nullptr;
    FocusQLineEdit *m_phoneEdit = nullptr;
    ClickLabel *m_phoneClear = nullptr;
    QWidget *m_emailRow = nullptr;
    FocusQLineEdit *m_emailEdit = nullptr;
    ClickLabel *m_emailClear = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPointer<LoginCountryComboxListMenu> m_countryMenu;
};
