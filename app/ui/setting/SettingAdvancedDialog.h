#pragma once

#include "ui/BasePopupDialog.h"

class QCheckBox;

// The advanced option "Auto finish recording", stored at each toggle under
// "setting_auto_stop_record" ("1" or "0"; only "1" checks the box). closePop hides it.
// GUI thread only.
class SettingAdvancedDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit SettingAdvancedDialog(QWidget *parent = nullptr);

    // Shows the stored value; stores nothing.
    void getView() override;

    QCheckBox *checkBox() const { return m_box; }

public slots:
    void on_autoStopRecordClick(bool checked);
    void closePop() override;

private:
    QCheckBox *m_box = nullptr;
};
