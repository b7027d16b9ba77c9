#pragma once

#include "ui/BasePopupDialog.h"

// Reports a finished export; "Display in folder" emits sg_showInDir. Deleted when closed.
class ExportSuccessPopupDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit ExportSuccessPopupDialog(QWidget *parent = nullptr);

    void getView() override;

signals:
    void sg_showInDir();

private:
    bool m_built = false;
};
