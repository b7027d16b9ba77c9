#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

// The button row of the earbud confirmations: a stretch, "Cancel" (hides the dialog), 16 px,
// "OK" (the default button, red). The caller connects OK.
struct HeadsetConfirmButtons
{
    HeadsetConfirmButtons(QWidget *parent, QDialog *dialog);

    QHBoxLayout *row = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *ok = nullptr;
};
