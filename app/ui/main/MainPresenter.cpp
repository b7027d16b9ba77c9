#include "ui/main/MainPresenter.h"

#include "ui/ConnectByName.h"

MainPresenter::MainPresenter(IMainView *view) : SimplePresenter(view), m_view(view)
{
    QObject *window = viewObject(view);
    connectByName(window, SIGNAL(onHide()), this, SLOT(hide()));
    connectByName(window, SIGNAL(onShow()), this, SLOT(show()));
}

void MainPresenter::loadSubView(QString name)
{
    m_view->loadSubView(name);
}

void MainPresenter::hide() {}

void MainPresenter::show() {}
