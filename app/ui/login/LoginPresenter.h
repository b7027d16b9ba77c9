#pragma once

#include "ui/IScreenViews.h"
#include "ui/SimplePresenter.h"

// The presenter of the sign-in page (LOGIN): joins the page to the manager; deleted by the manager when the page closes.
class LoginPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit LoginPresenter(ILoginView *view);

private:
    ILoginView *m_view; // not owned
};
