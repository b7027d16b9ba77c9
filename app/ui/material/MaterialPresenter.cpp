/*
 * Connects onAddSubView to the view's addSubView by signature text, and hands loadSubView calls
 * straight to that view.
 */
#include "ui/material/MaterialPresenter.h"

#include "ui/ConnectByName.h"

MaterialPresenter::MaterialPresenter(IMaterialView *view) : SimplePresenter(view), m_view(view)
{
    connectByName(this, SIGNAL(onAddSubView(void *, QString)), viewObject(view), SLOT(addSubView(void *, QString)));
}

void MaterialPresenter::loadSubView(QString name)
{
    m_view->loadSubView(name);
}
