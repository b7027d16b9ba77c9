#pragma once

#include "ui/BasePopupDialog.h"

class QPushButton;

// Asks before the earbuds are disconnected. OK emits sg_confirm and leaves the dialog open
// for its opener to close (closePop); Cancel closes it. Made per use: closing hides and
// deletes it.
class HeadsetPairDisconnectDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit HeadsetPairDisconnectDialog(QWidget *parent = nullptr);

    void getView() override;

    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void sg_confirm();

private:
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
