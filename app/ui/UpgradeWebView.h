#pragma once

#include "ui/BasePopupDialog.h"

// The grade purchase page in a pop-up; an empty panel until the settings screens fill it.
class UpgradeWebView : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit UpgradeWebView(QWidget *parent = nullptr);

    void getView() override;

protected:
    // Stays open on presses outside its panel.
    bool eventFilter(QObject *watched, QEvent *event) override;
};
