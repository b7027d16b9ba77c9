#pragma once

#include "ui/BasePopupDialog.h"

// The offer of a higher transcription grade; an empty panel until the account screens fill it.
// It answers with upgraded(true) or upgraded(false).
class UpdateTransferGradeDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit UpdateTransferGradeDialog(QWidget *parent = nullptr);

    void getView() override;

signals:
    void upgraded(bool yes);
protected:
    // Stays open on presses outside its panel.
    bool eventFilter(QObject *watched, QEvent *event) override;
};
