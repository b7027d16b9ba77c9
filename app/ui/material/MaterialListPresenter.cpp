#include "ui/material/MaterialListPresenter.h"

MaterialListPresenter::MaterialListPresenter(IMaterialListView *view) : SimplePresenter(view), m_view(view) {}

void MaterialListPresenter::loadView() {}
