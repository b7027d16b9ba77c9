#pragma once

#include "ui/BasePopupDialog.h"

// Asks before the whole recycle bin is emptied; a new one per request. Empty closes it, then
// emits sg_clear; Cancel, the close icon, a press outside and Escape close it. Closing hides
// and deletes it.
class MaterialRecycleBinClearDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit MaterialRecycleBinClearDialog(QWidget *parent = nullptr);

    void getView() override;

signals:
    void sg_clear();
};
