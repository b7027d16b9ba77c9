#pragma once

#include "ui/BasePopupDialog.h"

// The offer to keep or restore a changed display scale; an empty panel until the
// settings screens fill it.
class DisplayScaleRestoreDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit DisplayScaleRestoreDialog(QWidget *parent = nullptr);

    void getView() override;
};
