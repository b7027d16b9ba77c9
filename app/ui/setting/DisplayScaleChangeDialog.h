#pragma once

#include "ui/BasePopupDialog.h"

// Asks whether to restart for a new display scale: "Restart" emits sg_confirm and the
// opener acts; "Cancel" only hides it. GUI thread only.
class DisplayScaleChangeDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit DisplayScaleChangeDialog(QWidget *parent = nullptr);

    void getView() override;

signals:
    void sg_confirm();

private:
    bool m_built = false;
};
