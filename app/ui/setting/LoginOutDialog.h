#pragma once

#include "ui/BasePopupDialog.h"

// Asks the user to confirm signing out. "Log out" closes the pop-up and then emits
// onConfirm once; Cancel, the close icon, Esc and a press outside only close it. The
// opener signs out. GUI thread only.
class LoginOutDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit LoginOutDialog(QWidget *parent = nullptr);

    void getView() override;

signals:
    void onConfirm();

private:
    bool m_built = false;
};
