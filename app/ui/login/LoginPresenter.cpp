#include "ui/login/LoginPresenter.h"

LoginPresenter::LoginPresenter(ILoginView *view) : SimplePresenter(view), m_view(view) {}
