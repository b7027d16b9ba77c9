#include "ui/SimplePresenter.h"

#include "ui/IBaseView.h"

SimplePresenter::SimplePresenter(IBaseView *view) : IBasePresenter(view)
{
    connectViewSwitch();
}

void SimplePresenter::loadView()
{
    m_baseView->load();
}

void SimplePresenter::switchView(QString name, QString parentname)
{
    emit onSwitch(name, parentname);
}
