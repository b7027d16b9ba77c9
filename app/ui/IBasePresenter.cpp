/*
 * IBaseView is no QObject, so viewObject casts across to the view's other base, giving null when
 * the view has none.
 */
#include "ui/IBasePresenter.h"

#include "ui/ConnectByName.h"
#include "ui/IBaseView.h"

IBasePresenter::IBasePresenter(IBaseView *view) : m_baseView(view) {}

void IBasePresenter::loadSubView(QString) {}

QObject *IBasePresenter::viewObject(IBaseView *view)
{
    return dynamic_cast<QObject *>(view);
}

void IBasePresenter::connectViewSwitch()
{
    connectByName(viewObject(m_baseView), SIGNAL(onSwitch(QString, QString)), this, SLOT(switchView(QString, QString)));
}
