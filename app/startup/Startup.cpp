#include "startup/Startup.h"

#include "account/UserAccount.h"
#include "cloud/http/HttpService.h"
#include "config/ConfigModel.h"
#include "config/ConfigParamSource.h"
#include "core/config/ConfigNamespace.h"
#include "core/log/LogLine.h"
#include "core/log/LogMessageHandler.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "core/system/SystemInfo.h"
#include "device/audio/AudioMediaManager.h"
#include "device/controller/VorxManager.h"
#include "recording/RecordManager.h"
#include "recording/engine/MicrosoftEngine.h"
#include "startup/App.h"
#include "startup/PresenterManager.h"
#include "startup/QSingleApplication.h"
#include "startup/ShutDown.h"
#include "ai/service/SummaryService.h"
#include "ai/service/TodoService.h"
#include "store/db/Dbmanager.h"
#include "platform/crypto/CryptoLibrary.h"
#include "platform/signals/QuitSignals.h"
#include "sync/download/DownloadService.h"
#include "sync/offline/AsrOfflineService.h"
#include "sync/upload/UploadService.h"
#include "ui/login/GoogleAuth.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QProcess>
#include <QThread>
#include <QTranslator>

#include <memory>

namespace Startup {

namespace {

constexpr char kChromiumFlags[] =
    "--disable-gpu --disable-gpu-compositing --disable-features=CanvasOopRasterization,Accelerated2dCanvas "
    "--disable-background-timer-throttling --disable-backgrounding-occluded-windows "
    "--disable-renderer-backgrounding --disable-ipc-flooding-protection";

constexpr unsigned long kHttpAbortGraceMs = 100;

QList<std::function<void()>> &signInReleases()
{
    static QList<std::function<void()>> releases;
    return releases;
}

QString sysValue(const char *key)
{
    return VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(key));
}

void setSysValue(const char *key, const QString &value)
{
    VorxSetting::instance()->setValue(QLatin1String(SettingKeys::GroupSys), QLatin1String(key), value);
}

bool isWritableFolder(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && info.isWritable();
}

void installLanguage(QSingleApplication &app, std::unique_ptr<QTranslator> &translator)
{
    const QLocale::Country country = QLocale().country();
    const QString stored = sysValue(SettingKeys::CurrentLanguage);
    DEBUG_LINE(QStringLiteral("current_language=%1 locale=%2").arg(stored, localeLanguageKey(country)));
    const QString key = interfaceLanguageKey(stored, country);
    if (stored.isEmpty())
        setSysValue(SettingKeys::CurrentLanguage, key);
    ConfigModel::instance()->appConfig().language = key;

    translator = std::make_unique<QTranslator>();
    const bool loaded = translator->load(SystemConfig::translationFilePath(key));
    LOG_LINE(QStringLiteral("load %1 ret=%2").arg(key).arg(loaded ? 1 : 0));
    if (loaded) {
        const bool installed = app.installTranslator(translator.get());
        LOG_LINE(QStringLiteral("install trans ret=%1").arg(installed ? 1 : 0));
    }
}

// A cloud request still open when the network manager goes in static destruction leaves
// Qt's HTTP thread objects behind: its abort reaches that thread only after the thread was
// told to quit. Dropped here (no callback runs), with a moment for the thread to take the aborts.
void dropOpenRequests()
{
    const QList<QNetworkReply *> open =
        HttpService::instance()->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly);
    if (open.isEmpty())
        return;
    LOG_LINE(QStringLiteral("shut-down drops %1 open cloud requests").arg(open.size()));
    qDeleteAll(open);
    QThread::msleep(kHttpAbortGraceMs);
}

// The sign-in pages' releases (each may run again), then every screen.
void releaseWindows()
{
    for (const std::function<void()> &release : signInReleases())
        release();
    PresenterManager::instance()->teardown();
}

// Everything that owns widgets or runs threads goes while the application object still
// exists, and the database is closed; plain data singletons stay until static destruction.
void teardown()
{
    UploadService::instance()->shutdown();
    DownloadService::instance()->shutdown();
    AsrOfflineService::instance()->shutdown();
    TodoService::instance()->shutdown();
    SummaryService::instance()->shutdown();
    PresenterManager::instance()->teardown();
    App::instance()->teardown();
    // Its threads and engines go before the device controller they follow.
    RecordManager::destroyInstance();
    AudioMediaManager::destroyInstance();
    VorxManager::destroyInstance();
    // The speech sessions of the engines closed so far end with the service in the background.
    MicrosoftEngine::joinEndingSessions();
    dropOpenRequests();
    Dbmanager::instance()->uninit();
}

} // namespace

void prepareEnvironment()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kChromiumFlags);
    qputenv("QT_WEBENGINE_DISABLE_GPU", "1");
    qputenv("QT_WEBENGINE_DISABLE_ANGLE", "1");
    qputenv("QT_MULTIMEDIA_PREFERRED_PLUGINS", "windowsmediafoundation");
}

QByteArray scaleFactorText(const QString &stored)
{
    return QString::number(stored.toDouble(), 'g', 6).toLatin1();
}

QString localeLanguageKey(QLocale::Country country)
{
    ConfigNamespace::LocalLanguaueType type = ConfigNamespace::EN;
    if (country == QLocale::China)
        type = ConfigNamespace::CN;
    else if (country == QLocale::Japan)
        type = ConfigNamespace::JA;
    return QString::fromLatin1(QMetaEnum::fromType<ConfigNamespace::LocalLanguaueType>().valueToKey(type));
}

QString interfaceLanguageKey(const QString &stored, QLocale::Country country)
{
    return stored.isEmpty() ? localeLanguageKey(country) : stored;
}

QString firstRunTypeToStore(const QString &stored, bool administrator)
{
    if (!stored.isEmpty())
        return QString();
    return administrator ? QStringLiteral("1") : QStringLiteral("0");
}

bool passesElevationGate(bool administrator, bool markerWritable, bool dataRootWritable)
{
    return administrator || markerWritable || dataRootWritable;
}

void addSignInRelease(std::function<void()> release)
{
    signInReleases().append(std::move(release));
}

int run(int argc, char *argv[], const Options &options)
{
    // Before any use of OpenSSL: its exit handler would free the records of threads still ending.
    const QString cryptoFailure = CryptoLibrary::startWithoutExitCleanup();
    LogMessageHandler::install();
    if (!cryptoFailure.isEmpty())
        LOG_LINE(QStringLiteral("OpenSSL start without its exit handler failed: %1").arg(cryptoFailure));
    prepareEnvironment();
    // The locale's codec stays UTF-8: the settings store encodes its values itself.
    // The sign-in pop-up's web engine shares its GL contexts; set before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    // The settings are read before the application object exists: its name decides their folder.
    QCoreApplication::setApplicationName(QStringLiteral("nerbo"));
    if (options.beforeSettings)
        options.beforeSettings();
    qputenv("QT_SCALE_FACTOR",
            scaleFactorText(VorxSetting::instance()->getSystemValue(QStringLiteral("display_scale_value"),
                                                                    QStringLiteral("1.0"))));

    auto app = std::make_unique<QSingleApplication>(argc, argv);
    XLogImp::instance()->init(SystemConfig::cachePath(), SystemConfig::logPath());
    LOG_LINE(QStringLiteral("app datadir=%1 logdir=%2 globalSysDir=%3")
                 .arg(SystemConfig::cachePath(), SystemConfig::logPath(), SystemConfig::sysConfigPath()));

    const bool administrator = SystemInfo::isAdministrator();
    const bool dataRootWritable = isWritableFolder(SystemConfig::cachePath()) && isWritableFolder(SystemConfig::logPath());
    if (!passesElevationGate(administrator, SystemInfo::isFileWritable(SystemConfig::uninstallMarkerPath()),
                             dataRootWritable)) {
        const unsigned err = SystemInfo::runAsAdmin(SystemConfig::appFilePath(), false);
        LOG_LINE(QStringLiteral("runASAdmin exepath=%1 err=%2").arg(SystemConfig::appFilePath()).arg(err));
        LOG_LINE(QStringLiteral("no writable data root (%1), not starting").arg(SystemConfig::cachePath()));
        app.reset();
        return NoWritableDataRootCode;
    }

    if (app->isRunning()) {
        app.reset();
        return 0;
    }

    // A session's end, kill, Ctrl+C or a hang-up quits the event loop, so the shut-down below runs.
    auto *quitSignals = new QuitSignals(app.get());
    if (!quitSignals->isInstalled())
        LOG_LINE(QStringLiteral("quit signals not handled: the shut-down runs only on a quit"));
    QObject::connect(quitSignals, &QuitSignals::sg_received, app.get(), [](int signal) {
        LOG_LINE(QStringLiteral("signal %1: quitting").arg(signal));
        QCoreApplication::exit(0);
    });

    const QString firstRun = sysValue(SettingKeys::FirstRunType);
    LOG_LINE(QStringLiteral("run firstadmin=%1").arg(firstRun));
    const QString firstRunStored = firstRunTypeToStore(firstRun, administrator);
    if (!firstRunStored.isEmpty())
        setSysValue(SettingKeys::FirstRunType, firstRunStored);

    QObject::connect(app.get(), &QSingleApplication::sg_show, App::instance(), &App::sg_show);

    QFile style(QStringLiteral(":/qss/Resources/qss/common.qss"));
    if (style.open(QIODevice::ReadOnly))
        app->setStyleSheet(QString::fromUtf8(style.readAll()));

    std::unique_ptr<QTranslator> translator;
    installLanguage(*app, translator);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // The library's player needs the multimedia back-end, whose first start in a fresh home
    // rebuilds its plug-in registry for most of a second: readied now, on a thread of its own.
    AudioMediaManager::instance()->warmUpBackend();

    // The request base parameters take the interface language from the configuration model
    // until the device link installs its own source.
    ConfigParamSource baseParams;
    HttpService::setBaseParamSource(&baseParams);
    UserAccount::install();

    // The Google sign-in view goes before the application object.
    static const bool googleReleaseAdded = (addSignInRelease(&GoogleAuth::release), true);
    Q_UNUSED(googleReleaseAdded)

    // The shut-down, once: after the event loop returned, or at an exit() called on this
    // thread before that (the display gone), while every singleton and Qt's state still exist.
    // This frame is not unwound by an exit(), so the stages may keep its locals by reference.
    int code = 0;
    using ShutDown::When;
    ShutDown::arm({
        // Inside exit() the display may be gone and no event loop may run again (the xcb
        // plug-in would exit anew): the windows go before the recording's end could make a
        // screen wait in an event loop of its own.
        {"windows", [] { releaseWindows(); }, When::AtExit},
        {"recording",
         [] {
             if (VorxManager::hasInstance()) {
                 VorxManager::instance()->stopRecord();
                 // The engines a stop closes are deleted on the next turn of the loop, which
                 // has ended: they go now, while the application object and their threads exist.
                 QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             }
             // The sentence writer's thread ends here, not in static destruction at the exit.
             if (RecordManager::hasInstance())
                 RecordManager::instance()->endWriter();
         }},
        {"sign-in",
         [] {
             for (const std::function<void()> &release : signInReleases())
                 release();
         }},
        {"services", [] { teardown(); }},
        {"request parameters",
         [&] {
             if (HttpService::baseParamSource() == &baseParams)
                 HttpService::setBaseParamSource(nullptr);
         }},
        {"application",
         [&] {
             if (code == RestartCode) {
                 // The new copy must find no server, or it would take itself for a second copy.
                 app->releaseServer();
                 XLogImp::instance()->flush();
                 const bool started = QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
                 LOG_LINE(QStringLiteral("restart started=%1").arg(started ? 1 : 0));
                 code = 0;
             }
             app.reset();
         },
         When::AfterEventLoop},
        // Destroyed inside exit(), the application object would close a display that may be
        // gone, and the GL contexts on it, where Xlib exits anew and Mesa crashes: it stays to
        // the process's end, and what its destructor does for us (socket, log) is done here.
        {"application",
         [&] {
             LOG_LINE(QStringLiteral("shut-down done inside exit: the application object stays"));
             app->releaseServer();
             XLogImp::instance()->close();
         },
         When::AtExit},
    });
    App::instance()->Run(argc, argv);
    if (options.beforeEventLoop)
        options.beforeEventLoop(*app);
    code = app->exec();
    ShutDown::run();
    return code;
}

} // namespace Startup
