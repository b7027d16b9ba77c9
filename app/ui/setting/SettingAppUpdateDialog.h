#pragma once

#include "ui/BasePopupDialog.h"

class VorxUpdateBean;

// Offers an application update: the version and its notes, "Later" and "Upgrade now".
// "Upgrade now" (also Return or Enter) emits sg_submit once and closes; every other way
// out closes without it. One-shot: deleted when it closes. The bean is the caller's and
// must outlive the showing. GUI thread only.
class SettingAppUpdateDialog : public BasePopupDialog
{
    Q_OBJECT
public:
    explicit SettingAppUpdateDialog(QWidget *parent = nullptr);

    void setUpdateBean(VorxUpdateBean *bean);
    void getView() override;

signals:
    void sg_submit();

private:
    void submit();

    VorxUpdateBean *m_bean = nullptr;
    bool m_built = false;
    bool m_submitted = false;
};
