#pragma once

#include "ui/IBaseView.h"
#include "ui/SimplePresenter.h"

// The presenter of the floating caption window (SUSPEND); deleted by the manager when
// the window closes.
class SuspendPresenter : public SimplePresenter
{
    Q_OBJECT
public:
    explicit SuspendPresenter(IBaseView *view);

private:
    IBaseView *m_view; // not owned
};
