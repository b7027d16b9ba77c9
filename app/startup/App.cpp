/*
 * Runs the start sequence and the work that follows a sign-in. Run prepares crash handling, fonts
 * and the database, then goes straight to onLoginIn when a stored user id passes checkToken, or
 * else shows the sign-in page. A LoginEvent posted to this object later reaches the same onLoginIn
 * through the event filter, so that method can run more than once in a process. Pages are shown
 * through showView, which also keeps the main window tied to sg_show.
 */
#include "startup/App.h"

#include "cloud/client/ClientInformationManager.h"
#include "core/log/LogLine.h"
#include "core/paths/SystemConfig.h"
#include "core/session/LoginEvent.h"
#include "core/session/UserManager.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "device/controller/VorxManager.h"
#include "platform/crash/CrashDump.h"
#include "recording/UnfinishedRecords.h"
#include "startup/LoginLanguageFiles.h"
#include "startup/PresenterManager.h"
#include "startup/PromptToneFetcher.h"
#include "ai/service/SummaryService.h"
#include "ai/service/TodoService.h"
#include "store/db/Dbmanager.h"
#include "sync/download/DownloadService.h"
#include "sync/offline/AsrOfflineService.h"
#include "sync/upload/UploadService.h"
#include "ui/TranscriptFontSubstitutes.h"
#include "ui/main/MainView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>

App *App::instance()
{
    return Singleton<App>::instance();
}

App::App()
{
    // The object filters its own events, so a posted LoginEvent is seen in eventFilter before
    // normal handling.
    installEventFilter(this);
    m_promptTone = new PromptToneFetcher(this);
}

App::~App() = default;

void App::teardown()
{
    // Deleted here although it is a child, so that a fetch ends before the application object
    // does. The null pointer makes a second call harmless and keeps onLoginIn from fetching again.
    delete m_promptTone;
    m_promptTone = nullptr;
}

QString App::interfaceFontPath(const QString &language)
{
    if (language.isEmpty() || language == QLatin1String("EN"))
        return QStringLiteral("://font/Resources/font/en.ttf");
    if (language == QLatin1String("CN"))
        return QStringLiteral("://font/Resources/font/OPPO Sans/OPPOSans-R.ttf");
    // Every other text lands here, including a lower-case "cn" or "en".
    return QStringLiteral("://font/Resources/font/ja.ttf");
}

QStringList App::resourceFontPaths()
{
    return {QStringLiteral("://font/Resources/font/MiSansArabic-Normal.ttf"),
            QStringLiteral("://font/Resources/font/MiSansThai-Normal.ttf"),
            QStringLiteral("://font/Resources/font/en.ttf"),
            QStringLiteral("://font/Resources/font/OPPO Sans/OPPOSans-R.ttf"),
            QStringLiteral("://font/Resources/font/ja.ttf"),
            QStringLiteral("://font/Resources/font/NotoSansJavanese-VariableFont_wght.ttf")};
}

QStringList App::fontFamilies(const QStringList &interfaceFamilies)
{
    QStringList families;
    // The order is the order in which Qt tries the families. When the interface font gave none,
    // the list starts with "Noto Sans Javanese".
    if (!interfaceFamilies.isEmpty())
        families << interfaceFamilies.first();
    families << QStringLiteral("Noto Sans Javanese") << QStringLiteral("Arial");
    return families;
}

QFont App::loadFonts(const QString &language)
{
    // Resources linked in from a static library are not registered by themselves, and the font
    // paths below must resolve before they are used.
    Q_INIT_RESOURCE(fonts);
    const int fontId = QFontDatabase::addApplicationFont(interfaceFontPath(language));
    DEBUG_LINE(QStringLiteral("font id=%1").arg(fontId));
    // addApplicationFont returns -1 on failure. The list then stays empty and the font rests on
    // the two fixed families, so a bad font file does not stop the start.
    const QStringList interfaceFamilies = fontId < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(fontId);
    for (const QString &path : resourceFontPaths())
        QFontDatabase::addApplicationFont(path);
    QFont font;
    font.setFamilies(fontFamilies(interfaceFamilies));
    return font;
}

// The crash handler goes in first so that it covers the later steps; failing to install it is
// logged and the start goes on.
void App::Run(int argc, char *argv[])
{
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    if (!CrashDump::install(SystemConfig::logPath()))
        LOG_LINE(QStringLiteral("crash dump handler not installed for %1").arg(SystemConfig::logPath()));

    const QString language = VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupSys),
                                                               QLatin1String(SettingKeys::CurrentLanguage));
    DEBUG_LINE(QStringLiteral("current_language=%1").arg(language));
    const QFont font = loadFonts(language);
    registerTranscriptFontSubstitutes();
    // Set before showView creates the first screens, so their widgets are built with this font.
    QApplication::setFont(font);

    connect(PresenterManager::instance(), &PresenterManager::sg_exitApp, this, &App::onExitApp, Qt::UniqueConnection);

    // A recording the last run lost is completed before the list or the upload reads it.
    if (Dbmanager::instance()->init())
        UnfinishedRecords::completeAll();

    const QString userId = UserManager::instance()->userId();
    LOG_LINE(QStringLiteral("启动App userId: ") + userId);
    // The token is checked only when a user id is stored. Failing either test leads to the sign-in
    // page.
    if (!userId.isEmpty() && UserManager::instance()->checkToken())
        onLoginIn();
    else
        showView(QStringLiteral("LOGIN"), QStringLiteral("MAIN"));
}

void App::showView(const QString &name, const QString &parent)
{
    // Must come first: it creates MAIN when needed, and until then the lookup below finds no
    // window to connect. As this runs for each page shown, the unique connection keeps one sg_show
    // from raising the window several times.
    PresenterManager::instance()->switchView(name, parent);
    // The main window comes to the front when a later copy makes contact.
    if (auto *main = qobject_cast<MainView *>(PresenterManager::instance()->view(QStringLiteral("MAIN"))))
        connect(this, &App::sg_show, main, &MainView::bringToFront, Qt::UniqueConnection);
}

void App::onExitApp()
{
    // exit only asks the event loop to return; the objects are not deleted here.
    LOG_LINE(QStringLiteral("退出App"));
    QCoreApplication::exit(0);
}

bool App::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == LoginEvent::EventType)
        onLoginIn();
    // False lets the event, LoginEvent included, go on to its normal handling.
    return false;
}

void App::onLoginIn()
{
    // A user signing in after the start finds their lost recording completed as well.
    UnfinishedRecords::completeAll();
    showView(QStringLiteral("DEVICE"), QStringLiteral("MAIN"));
    VorxManager::instance()->init();
    UploadService::instance()->start();
    DownloadService::instance()->start();
    AsrOfflineService::instance()->start();
    TodoService::instance()->start();
    SummaryService::instance()->start();

    UserManager *user = UserManager::instance();
    user->httpBizAll();
    // The catalogue is read before the suggestions because readSuggestions overwrites two lists
    // inside the stored catalogue. In the reverse order, storing the catalogue would replace them.
    LoginLanguageFiles::readCatalogue();
    LoginLanguageFiles::readCurrentAsrLanguages();
    LoginLanguageFiles::readSuggestions();

    user->httpLanguages();
    user->httpUserInfo();
    user->transferPackages();
    user->httpRecordCategory();
    user->httpConfiglinkUrl();
    DEBUG_LINE(QStringLiteral("onLoginIn"));

    // The pointer is null after teardown. The list is fetched only while no tone path is known, so
    // later sign-ins skip it once there is one.
    if (m_promptTone && SystemConfig::startRecordSoundPath().isEmpty()) {
        DEBUG_LINE(QStringLiteral("start-of-recording tone missing, asking for the prompt list"));
        m_promptTone->fetch();
    }
    ClientInformationManager::instance()->queryVersion(false);
}
