/*
 * Ties the main window's signals to this presenter and passes page requests on to the view.
 */
#include "ui/main/MainPresenter.h"

#include "core/log/LogLine.h"
#include "core/session/LoginEvent.h"
#include "ui/ConnectByName.h"

MainPresenter::MainPresenter(IMainView *view) : SimplePresenter(view), m_view(view)
{
    QObject *window = viewObject(view);
    connectByName(window, SIGNAL(onHide()), this, SLOT(hide()));
    connectByName(window, SIGNAL(onShow()), this, SLOT(show()));
    // The object filters its own events: a filter runs before event(), so a posted LoginEvent is
    // caught here.
    installEventFilter(this);
}

bool MainPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == LoginEvent::EventType) {
        LOG_LINE(QStringLiteral("eventFilter"));
        m_view->removeSubView(QStringLiteral("LOGIN"));
        m_view->showTop();
        // Consumed, so it does not go on to event().
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MainPresenter::loadSubView(QString name)
{
    m_view->loadSubView(name);
}

void MainPresenter::hide() {}

void MainPresenter::show() {}
