#pragma once

#include "ui/BasePopupDialog.h"

// Asks before edit mode is left with unsaved changes; a new one per request. Exit emits
// sg_confirm, then closes it; Cancel, the close icon, a press outside and Escape close it.
// Closing hides and deletes it.
class DetailEditExitDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit DetailEditExitDialog(QWidget *parent = nullptr);

    void getView() override;

signals:
    void sg_confirm();
};
