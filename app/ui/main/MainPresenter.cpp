#include "ui/main/MainPresenter.h"

#include "core/log/LogLine.h"

MainPresenter::MainPresenter(IMainView *view) : SimplePresenter(view), m_view(view)
{
    QObject *window = viewObject(view);
    const bool hidden = connect(window, SIGNAL(onHide()), this, SLOT(hide()));
    const bool shown = connect(window, SIGNAL(onShow()), this, SLOT(show()));
    if (!hidden || !shown)
        LOG_LINE(QStringLiteral("main window show/hide connection failed"));
    Q_ASSERT(hidden && shown);
}

void MainPresenter::loadSubView(QString name)
{
    m_view->loadSubView(name);
}

void MainPresenter::hide() {}

void MainPresenter::show() {}
