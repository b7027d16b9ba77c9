#pragma once

#include "ui/BasePopupDialog.h"

// The notice that the current cloud plan's transcription limit is reached, offering a
// higher plan. It only reports the choice: upgraded(true) for OK, upgraded(false) for
// Cancel, the close icon, Esc, a press outside and a close from the window system; it never
// hides itself, the opener hides and deletes it. GUI thread only.
class UpdateTransferGradeDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit UpdateTransferGradeDialog(QWidget *parent = nullptr);

    void getView() override;

signals:
    void upgraded(bool yes);

public slots:
    void closePop() override;

private:
    void initWidget();

    bool m_bInit = false;
};
