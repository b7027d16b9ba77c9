#pragma once

#include "ui/BasePopupDialog.h"

// The pop-up that explains multi-language recognition before the first switch to multiple
// languages. "Got it" emits onConfirm and closes it; the close icon, Escape and a press
// outside close it without. Deleted on close. GUI thread only.
class MoreLanguageTipView : public BasePopupDialog
{
    Q_OBJECT
public:
    MoreLanguageTipView(int beta, QWidget *parent);

    void getView() override;

signals:
    void onConfirm();

private:
    int m_beta;
    bool m_built = false;
};
