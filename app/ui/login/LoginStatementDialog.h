#pragma once

#include "ui/BasePopupDialog.h"

#include <QString>

class QPushButton;

// The pop-up a user aged 14 to 17 confirms before signing up: two statements with a check
// box each, and register, enabled only while both are checked. Register (or Return while it
// is enabled) closes the dialog and emits sg_sureClicked; the close icon, Escape or a press
// outside close it silently. The two links of the introduction open in the desktop's
// browser. Deleted when it closes. GUI thread only.
class LoginStatementDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit LoginStatementDialog(QWidget *parent = nullptr);

    // The content exists from construction.
    void getView() override {}

signals:
    void sg_sureClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initWidget();
    QWidget *statementRow(bool *flag, const QString &text);
    void updateRegisterButton();
    void confirm();

    bool m_firstChecked = false;
    bool m_secondChecked = false;
    QPushButton *m_registerButton = nullptr;
    QString m_activeButtonStyle;
    QString m_inactiveButtonStyle;
};
