#pragma once

#include "ui/BasePopupDialog.h"

// The dongle's certification marks, with a "Close" button. Made per use; closing hides and
// deletes it, then emits sg_onclosePop.
class CertificationInformationDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit CertificationInformationDialog(QWidget *parent = nullptr);

    void getView() override {}

signals:
    void sg_confirm();
    void sg_onclosePop();

public slots:
    void closePop() override;
};
