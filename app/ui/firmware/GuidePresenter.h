#pragma once

#include "ui/framework/IScreenViews.h"
#include "ui/framework/SimplePresenter.h"

// The presenter of the dongle firmware upgrade page (FIRMWAREUPGRADE).
class GuidePresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit GuidePresenter(IGuideView *view);

private:
    IGuideView *m_view; // not owned
};
