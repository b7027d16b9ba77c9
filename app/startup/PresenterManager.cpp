/*
 * Builds screens on demand and moves between them, with the view name as the key throughout.
 * switchView makes sure the parent exists, creates the child through createPresenter and make,
 * then has the parent show it. Creation announces the new view to the parent's presenter, so a
 * parent must be in the table before its children are made. A presenter leaves the table through
 * removeView or teardown, while views are followed by guarded pointers because their widget
 * parents may delete them first.
 */
#include "startup/PresenterManager.h"

#include "core/log/LogLine.h"
#include "core/session/LoginEvent.h"
#include "startup/App.h"
#include "ui/ConnectByName.h"
#include "ui/device/DevicePresenter.h"
#include "ui/device/DeviceView.h"
#include "ui/firmware/FirmwareUpgrades.h"
#include "ui/firmware/GuidePresenter.h"
#include "ui/ViewNameEnum.h"
#include "ui/login/LoginPresenter.h"
#include "ui/login/LoginView.h"
#include "ui/main/MainPresenter.h"
#include "ui/main/MainView.h"
#include "ui/material/MaterialAIPresenter.h"
#include "ui/material/MaterialAIView.h"
#include "ui/material/MaterialListPresenter.h"
#include "ui/material/MaterialListView.h"
#include "ui/material/MaterialPresenter.h"
#include "ui/material/MaterialView.h"
#include "ui/recording/RecordingPresenter.h"
#include "ui/recording/RecordingView.h"
#include "ui/setting/SettingPresenter.h"
#include "ui/setting/SettingView.h"
#include "ui/suspend/SuspendPresenter.h"
#include "ui/suspend/SuspendView.h"

#include <QCoreApplication>


PresenterManager *PresenterManager::instance()
{
    return Singleton<PresenterManager>::instance();
}

PresenterManager::PresenterManager()
{
    // The manager watches itself, so a LoginEvent posted to it arrives in eventFilter below.
    installEventFilter(this);
}

PresenterManager::~PresenterManager()
{
    teardown();
}

bool PresenterManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == LoginEvent::EventType) {
        LOG_LINE(QStringLiteral("sign-in event"));
        // Each receiver gets an event of its own because postEvent takes ownership of what it is
        // given. A screen that is not live is passed over.
        if (IBasePresenter *main = m_presenters.value(QStringLiteral("MAIN")))
            QCoreApplication::postEvent(main, new LoginEvent);
        if (IBasePresenter *list = m_presenters.value(QStringLiteral("MATERIALLIST")))
            QCoreApplication::postEvent(list, new LoginEvent);
        // The event has been handed on, so it stops here.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QWidget *PresenterManager::view(const QString &name) const
{
    // Null for an unknown or removed name, and also when the widget has been destroyed in the
    // meantime.
    return m_views.value(name).data();
}

void PresenterManager::switchView(QString name, QString parentname)
{
    LOG_LINE(QStringLiteral("switchView %1 in %2").arg(name, parentname));
    // On a first switchView("LOGIN", "MAIN"), MAIN is created and loaded, LOGIN is created and
    // announced to it, LOGIN loads, and MAIN then shows it as its sub-view. Later calls skip the
    // creation and only load and show.
    if (!parentname.isEmpty() && !m_presenters.contains(parentname))
        createPresenter(parentname);
    if (IBasePresenter *parent = m_presenters.value(parentname))
        parent->loadView();
    if (!m_presenters.contains(name))
        createPresenter(name);
    // Null when createPresenter knew no such name. The parent has been loaded by then, but its
    // sub-view stays as it was.
    if (IBasePresenter *presenter = m_presenters.value(name)) {
        presenter->loadView();
        if (IBasePresenter *parent = m_presenters.value(parentname))
            parent->loadSubView(name);
    }
}

void PresenterManager::announce(const QString &parentname, void *view, const QString &name)
{
    IBasePresenter *parent = m_presenters.value(parentname);
    if (!parent) {
        LOG_LINE(QStringLiteral("%1 not announced: %2 is not live").arg(name, parentname));
        return;
    }
    // The pointer travels as void *, so a receiver must turn it back into the IBaseView * that
    // make passed in and into no other type.
    emit parent->onAddSubView(view, name);
}

void PresenterManager::store(const QString &name, IBasePresenter *presenter, QWidget *view)
{
    m_presenters.insert(name, presenter);
    m_views.insert(name, view);
    // Kept apart from m_views, whose entry removeView drops or a newer view replaces, so that
    // teardown can still find every view made.
    m_madeViews.append(view);
    // The presenter asks for the next screen by signal, so it needs no access to this manager.
    connect(presenter, &IBasePresenter::onSwitch, this,
            [this](QString next, QString parentname) { switchView(next, parentname); });
    connect(presenter, &IBasePresenter::sg_exitApp, this, &PresenterManager::sg_exitApp);
}

// The order matters. The hook connects the view before its presenter exists, so signals sent while
// the presenter is being constructed are not lost. The screen enters the table last, so
// isLive(name) is still false while the parent handles the announcement.
template <typename View, typename Presenter>
PresenterManager::Pair<View, Presenter> PresenterManager::make(const QString &name, const QString &parentname,
                                                               const std::function<void(View *)> &beforePresenter)
{
    auto *view = new View;
    if (beforePresenter)
        beforePresenter(view);
    auto *presenter = new Presenter(view);
    // The cast comes before the conversion to void * because the IBaseView part of a view may lie
    // at another address than the view itself, and void * cannot correct that later.
    if (!parentname.isEmpty())
        announce(parentname, static_cast<IBaseView *>(view), name);
    store(name, presenter, view);
    return {view, presenter};
}

void PresenterManager::createPresenter(QString name)
{
    LOG_LINE(QStringLiteral("createPresenter %1").arg(name));
    const QString main = QStringLiteral("MAIN");
    const QString library = QStringLiteral("MATERIAL");
    // A page handing data to others, and one receiving what they hand on.
    auto delivers = [this](QObject *view) {
        // SIGNAL and SLOT produce text, so a changed signature in a view is not caught when
        // compiling; both sides must be kept in step by hand.
        connectByName(view, SIGNAL(sg_deliverDataToRecord(QString, QString)), this, SLOT(ondeliverData(QString, QString)));
    };
    auto receives = [this](QObject *view) {
        connectByName(this, SIGNAL(deliverData(QString, QString)), view, SLOT(onPresentDeliverData(QString, QString)));
    };
    auto closes = [this](QObject *view) {
        connectByName(view, SIGNAL(onClose(const QString &)), this, SLOT(removeView(const QString &)));
    };
    switch (viewNameToEnum(name)) {
    case ViewNameEnumClass::DEVICE:
        make<DeviceView, DevicePresenter>(name, main);
        break;
    case ViewNameEnumClass::MATERIAL:
        make<MaterialView, MaterialPresenter>(name, main, [&](MaterialView *view) { receives(view); });
        break;
    case ViewNameEnumClass::MATERIALLIST:
        // Both views are announced to MATERIAL, which must be live by now; otherwise announce only
        // logs and they join no parent.
        make<MaterialListView, MaterialListPresenter>(name, library);
        // The AI panel comes with the list, announced after it.
        make<MaterialAIView, MaterialAIPresenter>(QStringLiteral("MATERIALAI"), library);
        break;
    case ViewNameEnumClass::SETTING:
        make<SettingView, SettingPresenter>(name, main, [&](SettingView *view) { delivers(view); });
        break;
    case ViewNameEnumClass::RECORD:
        make<RecordingView, RecordingPresenter>(name, main, [&](RecordingView *view) {
            closes(view);
            receives(view);
        });
        break;
    case ViewNameEnumClass::LOGIN:
        // The receivers set here are the two objects that filter for LoginEvent: App runs
        // onLoginIn, and this manager passes the event to MAIN and MATERIALLIST.
        make<LoginView, LoginPresenter>(name, main, [&](LoginView *view) {
            closes(view);
            delivers(view);
            view->setLoginEventReceivers(App::instance(), this);
        });
        break;
    case ViewNameEnumClass::MAIN: {
        // MAIN has no parent to be announced to. Its connections can wait until after make,
        // because children are announced only once MAIN is in the table. Closing its view runs
        // through exitApp and sg_exitApp to App::onExitApp.
        const auto made = make<MainView, MainPresenter>(name, QString());
        connectByName(made.presenter, SIGNAL(onAddSubView(void *, QString)), made.view, SLOT(addSubView(void *, QString)));
        connectByName(made.view, SIGNAL(onClose(const QString &)), this, SLOT(exitApp(const QString &)));
        break;
    }
    case ViewNameEnumClass::SUSPEND:
        make<SuspendView, SuspendPresenter>(name, main, [&](SuspendView *view) {
            closes(view);
            delivers(view);
        });
        break;
    case ViewNameEnumClass::FIRMWAREUPGRADE:
        make<FirmwareUpgrades, GuidePresenter>(name, main);
        break;
    default:
        // Unknown names, and MATERIALAI asked for alone, create nothing.
        LOG_LINE(QStringLiteral("createPresenter: no screen %1").arg(name));
        break;
    }
}

void PresenterManager::removeView(QString name)
{
    LOG_LINE(QStringLiteral("removeView %1").arg(name));
    // Taken out of the table at once, so a switchView to the same name before the deferred
    // deletion builds a new screen instead of using the dying one.
    IBasePresenter *presenter = m_presenters.take(name);
    if (!presenter)
        return;
    m_views.remove(name);
    // Remembered in case the event loop ends before deleteLater takes effect; teardown then
    // deletes it. Once deleted, the guarded pointer reads null.
    m_removed.append(presenter);
    presenter->deleteLater();
}

void PresenterManager::exitApp(QString)
{
    emit sg_exitApp();
}

void PresenterManager::ondeliverData(QString from, QString data)
{
    // Connects views that do not know each other: SETTING, LOGIN and SUSPEND send, MATERIAL and
    // RECORD receive.
    emit deliverData(from, data);
}

void PresenterManager::teardown()
{
    // The tables are emptied before anything is deleted, so a call that comes back here during a
    // deletion finds no half-destroyed screen. Presenters go before their views. The destructor
    // calls this again and then finds nothing left.
    const QList<IBasePresenter *> presenters = m_presenters.values();
    m_presenters.clear();
    m_views.clear();
    qDeleteAll(presenters);
    for (const QPointer<IBasePresenter> &removed : qAsConst(m_removed))
        delete removed.data();
    m_removed.clear();
    // Views inside another view's widget tree go with it; the top-level ones are deleted here.
    for (const QPointer<QWidget> &view : qAsConst(m_madeViews)) {
        // Tested afresh on each turn, because deleting the main window also deletes the views
        // inside it and turns their later entries null.
        if (view && !view->parentWidget())
            delete view.data();
    }
    m_madeViews.clear();
}
