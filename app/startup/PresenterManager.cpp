#include "startup/PresenterManager.h"

#include "core/log/LogLine.h"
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

namespace {

// A connection made by name; a failure is logged (and stops a debug build).
void connectByName(const QObject *sender, const char *signal, const QObject *receiver, const char *method)
{
    const bool ok = QObject::connect(sender, signal, receiver, method);
    if (!ok)
        LOG_LINE(QStringLiteral("connection %1 to %2 failed").arg(QLatin1String(signal + 1), QLatin1String(method + 1)));
    Q_ASSERT(ok);
}

} // namespace

PresenterManager *PresenterManager::instance()
{
    return Singleton<PresenterManager>::instance();
}

PresenterManager::PresenterManager()
{
    installEventFilter(this);
}

PresenterManager::~PresenterManager()
{
    teardown();
}

QWidget *PresenterManager::view(const QString &name) const
{
    return m_views.value(name).data();
}

void PresenterManager::switchView(QString name, QString parentname)
{
    LOG_LINE(QStringLiteral("switchView %1 in %2").arg(name, parentname));
    if (!parentname.isEmpty() && !m_presenters.contains(parentname))
        createPresenter(parentname);
    if (IBasePresenter *parent = m_presenters.value(parentname))
        parent->loadView();
    if (!m_presenters.contains(name))
        createPresenter(name);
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
    emit parent->onAddSubView(view, name);
}

void PresenterManager::store(const QString &name, IBasePresenter *presenter, QWidget *view)
{
    m_presenters.insert(name, presenter);
    m_views.insert(name, view);
    m_madeViews.append(view);
    connect(presenter, &IBasePresenter::onSwitch, this,
            [this](QString next, QString parentname) { switchView(next, parentname); });
    connect(presenter, &IBasePresenter::sg_exitApp, this, &PresenterManager::sg_exitApp);
}

void PresenterManager::createPresenter(QString name)
{
    LOG_LINE(QStringLiteral("createPresenter %1").arg(name));
    switch (viewNameToEnum(name)) {
    case ViewNameEnumClass::DEVICE: {
        auto *view = new DeviceView;
        auto *presenter = new DevicePresenter(view);
        announce(QStringLiteral("MAIN"), static_cast<IBaseView *>(view), name);
        store(name, presenter, view);
        break;
    }
    case ViewNameEnumClass::MATERIAL: {
        auto *view = new MaterialView;
        auto *presenter = new MaterialPresenter(view);
        connectByName(this, SIGNAL(deliverData(QString, QString)), view, SLOT(onPresentDeliverData(QString, QString)));
        announce(QStringLiteral("MAIN"), static_cast<IBaseView *>(view), name);
        store(name, presenter, view);
        break;
    }
    case ViewNameEnumClass::MATERIALLIST: {
        auto *view = new MaterialListView;
        auto *presenter = new MaterialListPresenter(view);
        announce(QStringLiteral("MATERIAL"), static_cast<IBaseView *>(view), name);
        // The AI panel comes with the list, announced after it.
        auto *aiView = new MaterialAIView;
        auto *aiPresenter = new MaterialAIPresenter(aiView);
        announce(QStringLiteral("MATERIAL"), static_cast<IBaseView *>(aiView), QStringLiteral("MATERIALAI"));
        store(QStringLiteral("MATERIALAI"), aiPresenter, aiView);
        store(name, presenter, view);
        break;
    }
    case ViewNameEnumClass::SETTING: {
        auto *view = new SettingView;
        auto *presenter = new SettingPresenter(view);
        connectByName(view, SIGNAL(sg_deliverDataToRecord(QString, QString)), this,
                      SLOT(ondeliverData(QString, QString)));
        announce(QStringLiteral("MAIN"), static_cast<IBaseView *>(view), name);
        store(name, presenter, view);
        break;
    }
    case ViewNameEnumClass::RECORD: {
        auto *view = new RecordingView;
        connectByName(view, SIGNAL(onClose(const QString &)), this, SLOT(removeView(const QString &)));
        connectByName(this, SIGNAL(deliverData(QString, QString)), view, SLOT(onPresentDeliverData(QString, QString)));
        auto *presenter = new RecordingPresenter(view);
        announce(QStringLiteral("MAIN"), static_cast<IBaseView *>(view), name);
        store(name, presenter, view);
        break;
    }
    case ViewNameEnumClass::LOGIN: {
        auto *view = new LoginView;
        auto *presenter = new LoginPresenter(view);
        connectByName(view, SIGNAL(onClose(const QString &)), this, SLOT(removeView(const QString &)));
        connectByName(view, SIGNAL(sg_deliverDataToRecord(QString, QString)), this,
                      SLOT(ondeliverData(QString, QString)));
        announce(QStringLiteral("MAIN"), static_cast<IBaseView *>(view), name);
        store(name, presenter, view);
        break;
    }
    case ViewNameEnumClass::MAIN: {
        auto *view = new MainView;
        auto *presenter = new MainPresenter(view);
        connectByName(presenter, SIGNAL(onAddSubView(void *, QString)), view, SLOT(addSubView(void *, QString)));
        connectByName(view, SIGNAL(onClose(const QString &)), this, SLOT(exitApp(const QString &)));
        store(name, presenter, view);
        break;
    }
    case ViewNameEnumClass::SUSPEND: {
        auto *view = new SuspendView;
        auto *presenter = new SuspendPresenter(view);
        connectByName(view, SIGNAL(onClose(const QString &)), this, SLOT(removeView(const QString &)));
        connectByName(view, SIGNAL(sg_deliverDataToRecord(QString, QString)), this,
                      SLOT(ondeliverData(QString, QString)));
        announce(QStringLiteral("MAIN"), static_cast<IBaseView *>(view), name);
        store(name, presenter, view);
        break;
    }
    case ViewNameEnumClass::FIRMWAREUPGRADE: {
        auto *view = new FirmwareUpgrades;
        auto *presenter = new GuidePresenter(view);
        announce(QStringLiteral("MAIN"), static_cast<IBaseView *>(view), name);
        store(name, presenter, view);
        break;
    }
    default:
        // Unknown names, and MATERIALAI asked for alone, create nothing.
        LOG_LINE(QStringLiteral("createPresenter: no screen %1").arg(name));
        break;
    }
}

void PresenterManager::removeView(QString name)
{
    LOG_LINE(QStringLiteral("removeView %1").arg(name));
    IBasePresenter *presenter = m_presenters.take(name);
    if (!presenter)
        return;
    m_views.remove(name);
    m_removed.append(presenter);
    presenter->deleteLater();
}

void PresenterManager::exitApp(QString)
{
    emit sg_exitApp();
}

void PresenterManager::ondeliverData(QString from, QString data)
{
    emit deliverData(from, data);
}

void PresenterManager::teardown()
{
    const QList<IBasePresenter *> presenters = m_presenters.values();
    m_presenters.clear();
    m_views.clear();
    qDeleteAll(presenters);
    for (const QPointer<IBasePresenter> &removed : qAsConst(m_removed))
        delete removed.data();
    m_removed.clear();
    // Views inside another view's widget tree go with it; the top-level ones are deleted here.
    for (const QPointer<QWidget> &view : qAsConst(m_madeViews)) {
        if (view && !view->parentWidget())
            delete view.data();
    }
    m_madeViews.clear();
}
