#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the dongle firmware upgrade page (FIRMWAREUPGRADE).
class GuidePresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit GuidePresenter(IGuideView *view);

private:
    IGuideView *m_view; // not owned
};
