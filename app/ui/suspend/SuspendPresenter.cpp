/*
 * Passes the view to the base class and keeps it.
 */
#include "ui/suspend/SuspendPresenter.h"

SuspendPresenter::SuspendPresenter(IBaseView *view) : SimplePresenter(view), m_view(view) {}
