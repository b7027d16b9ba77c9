#include "ui/setting/SettingPresenter.h"

SettingPresenter::SettingPresenter(ISettingView *view) : SimplePresenter(view), m_view(view) {}
