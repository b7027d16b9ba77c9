#pragma once

#include "ui/BasePopupDialog.h"

class QLabel;
class QPushButton;

// The ready-made confirmation: a title, a message, Cancel and OK. Callers' texts are
// shown as plain text. closePop hides the dialog and emits sg_onclosePop; OK also emits
// sg_confirm afterwards. The dialog lives on for its owner to show again, unless it is made
// for one use (oneUse), when closePop also deletes it later.
class BasePopDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit BasePopDialog(QWidget *parent = nullptr);

    // Title, message, the OK button's text and the Cancel button's text.
    void setTexts(const QString &title, const QString &message, const QString &okText, const QString &cancelText);
    // The panel's fixed size.
    void setPopSize(int width, int height);
    // Whether the OK button is shown; without it Cancel is the only button. Shown by default.
    void setOkVisible(bool visible);

    void getView() override;

    // true: OK runs closePop (hide, sg_onclosePop), then emits sg_confirm.
    // false: OK only hides the dialog, then emits sg_confirm.
    bool closeOnOk = true;
    // true: closePop deletes the dialog later (after sg_onclosePop and sg_confirm reached their
    // receivers). For a confirmation made anew for each use.
    bool oneUse = false;

signals:
    void sg_confirm();
    void sg_onclosePop();

public slots:
    void closePop() override;

private:
    void onOk();

    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
