#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the settings page (SETTING): joins the page to the manager.
class SettingPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit SettingPresenter(ISettingView *view);

private:
    ISettingView *m_view; // not owned
};
