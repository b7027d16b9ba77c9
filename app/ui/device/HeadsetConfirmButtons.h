#pragma once

class BasePopupDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

// The button row of the earbud confirmations: a stretch, "Cancel" (the dialog's closePop),
// 16 px, "OK" (the default button, red). The caller connects OK.
struct HeadsetConfirmButtons
{
    HeadsetConfirmButtons(QWidget *parent, BasePopupDialog *dialog);

    QHBoxLayout *row = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *ok = nullptr;
};
