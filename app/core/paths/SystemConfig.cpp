/*
 * Resolves folders, file paths, cloud endpoints and on/off preferences. Paths and built-in
 * endpoints come from one mutex-guarded State, while preferences and sign-in domains are read from
 * VorxSetting on each call. The data root is chosen once, and several paths are then frozen in
 * function statics, so the test hooks must run before the paths they affect are first asked for.
 * The mutex is not recursive: helpers marked as needing the lock don't take it themselves.
 */
#include "SystemConfig.h"

#include "core/log/LogLine.h"
#include "core/paths/CloudUrlPolicy.h"
#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>

#ifndef NERBO_API_BASE_URL
#define NERBO_API_BASE_URL "https://api.nerbo.invalid/"
#endif
#ifndef NERBO_USER_API_BASE_URL
#define NERBO_USER_API_BASE_URL "https://user.nerbo.invalid/"
#endif
#ifndef NERBO_WEB_BASE_URL
#define NERBO_WEB_BASE_URL "https://web.nerbo.invalid/"
#endif
#ifndef NERBO_TRANS_WS_URL
#define NERBO_TRANS_WS_URL "wss://live.nerbo.invalid/ws"
#endif
#ifndef NERBO_APP_VERSION
#define NERBO_APP_VERSION "1.1.4"
#endif

namespace SystemConfig {

namespace {

struct State
{
    // Guards the members below; code that holds it must not call the functions here that lock it
    // again.
    QMutex mutex;
    QString testFolder; // set by the test hook
    QString testAppDir; // set by its test hook
    QString dataRoot;   // set on first use
    QString sysConfigPath;
    QString zipPath;
    QSet<QString> loggedRefusals; // folders whose refusal was logged
    BuiltInUrls urls{QStringLiteral(NERBO_API_BASE_URL), QStringLiteral(NERBO_USER_API_BASE_URL),
                     QStringLiteral(NERBO_WEB_BASE_URL), QStringLiteral(NERBO_TRANS_WS_URL)};
};

State &state()
{
    static State s;
    return s;
}

// A writable standard location, or its stand-in inside the test folder. Needs the lock.
QString standardLocation(const State &s, QStandardPaths::StandardLocation location, const char *testSub)
{
    if (!s.testFolder.isEmpty()) {
        const QString path = s.testFolder + QLatin1Char('/') + QLatin1String(testSub);
        QDir().mkpath(path);
        return path;
    }
    return QStandardPaths::writableLocation(location);
}

QString standardLocation(QStandardPaths::StandardLocation location, const char *testSub)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return standardLocation(s, location, testSub);
}

// The program's folder. Needs the lock.
QString appDir(const State &s)
{
    // Asked once, on the first call, which therefore needs the application object; the test folder
    // is checked each time and can change later.
    static const QString path = QCoreApplication::applicationDirPath();
    return s.testAppDir.isEmpty() ? path : s.testAppDir;
}

// Why path cannot be made a folder: what stands in its way.
QString folderRefusal(const QString &path)
{
    QFileInfo at(QDir::cleanPath(path));
    // Climbs to the nearest existing ancestor, which decides whether the rest can be created. With
    // "/a/b/c/" wanted and "/a/b" a plain file, it stops at "/a/b" and reports that one. The root
    // check ends the climb if nothing exists.
    while (!at.exists() && !at.isRoot())
        at = QFileInfo(at.absolutePath());
    if (!at.isDir())
        return QStringLiteral("%1 is no folder").arg(at.filePath());
    if (!at.isWritable())
        return QStringLiteral("%1 is not writable").arg(at.filePath());
    return QStringLiteral("the system refused it");
}

// Creates the folder as a side effect. mkpath also succeeds for a folder that exists already, so
// write permission is checked separately.
bool isWritableFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

// The first call decides the root and later calls return it unchanged, even if the program folder
// becomes writable meanwhile. Tests skip the choice, as their hook fills the stored root
// beforehand.
QString dataRoot()
{
    State &s = state();
    // Stays empty unless this very call switched to the fallback, which limits the log line to
    // once.
    QString unwritable;
    bool fallbackMade = true;
    QString root;
    {
        QMutexLocker lock(&s.mutex);
        if (s.dataRoot.isEmpty()) {
            QString candidate = appDir(s) + QStringLiteral("/vorxdata/");
            if (!isWritableFolder(candidate)) {
                unwritable = candidate;
                candidate = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                            + QStringLiteral("/vorxdata/");
                fallbackMade = QDir().mkpath(candidate);
            }
            // Stored even when creating it failed; dataPath() runs mkpath on each call, so the
            // folder can still appear later.
            s.dataRoot = candidate;
        }
        root = s.dataRoot;
    }
    // Logged outside the lock: a logger that asked for a path here would otherwise wait for a
    // mutex its own thread holds.
    if (!unwritable.isEmpty())
        LOG_LINE(QStringLiteral("data root %1 is not writable, using %2").arg(unwritable, root));
    if (!fallbackMade)
        LOG_LINE(QStringLiteral("folder %1 cannot be created: %2").arg(root, folderRefusal(root)));
    return root;
}

// A folder that is retried while it cannot be created (empty until then). A refusal is
// logged once per folder.
QString retryingFolder(QString State::*stored, QStandardPaths::StandardLocation location, const char *testSub,
                       const char *name)
{
    State &s = state();
    QString refusal; // logged once per folder, after the lock
    QString path;
    {
        QMutexLocker lock(&s.mutex);
        // The member pointer selects which path of State to fill; through the reference, the
        // assignment below stores it there.
        QString &known = s.*stored;
        if (known.isEmpty()) {
            const QString base = standardLocation(s, location, testSub);
            const QString wanted = base + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('/');
            // An empty base would make the wanted path one directly under the root, such as
            // "/zip/", so it is tested before mkpath.
            if (!base.isEmpty() && QDir().mkpath(wanted)) {
                known = wanted;
            } else if (!s.loggedRefusals.contains(wanted)) {
                // Remembered by wanted path, so retries stay silent while a different folder still
                // gets its own line.
                s.loggedRefusals.insert(wanted);
                const QString cause = base.isEmpty() ? QStringLiteral("no standard location for it") : folderRefusal(wanted);
                refusal = QStringLiteral("folder %1 cannot be created: %2").arg(base.isEmpty() ? QLatin1String(name) : wanted, cause);
            }
        }
        // Still empty after a failure, which tells the caller there is no folder and makes the
        // next call try again.
        path = known;
    }
    if (!refusal.isEmpty())
        LOG_LINE(refusal);
    return path;
}

bool readSwitch(const char *key, const char *defaultValue)
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(key), QLatin1String(defaultValue))
           == QLatin1String("1");
}

void writeSwitch(const char *key, bool on)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

QString appDirPath()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return appDir(s);
}

QString appFilePath()
{
    static const QString path = QCoreApplication::applicationFilePath();
    return path;
}

// Returns the path whether or not creation worked, so a caller notices a failure when it opens a
// file there. With the root "/opt/x/vorxdata/", "db" gives "/opt/x/vorxdata/db/".
QString dataPath(const QString &sub)
{
    const QString path = dataRoot() + sub + QLatin1Char('/');
    QDir().mkpath(path);
    return path;
}

// The static keeps the first result, so later calls don't create the folder again if it is deleted
// during the run. The sibling folders down to tipPath() work alike.
QString audioPath()
{
    static const QString path = dataPath(QStringLiteral("audios"));
    return path;
}

QString cachePath()
{
    static const QString path = dataPath(QStringLiteral("cache"));
    return path;
}

QString configPath()
{
    static const QString path = dataPath(QStringLiteral("config"));
    return path;
}

QString dbPath()
{
    static const QString path = dataPath(QStringLiteral("db"));
    return path;
}

QString logPath()
{
    static const QString path = dataPath(QStringLiteral("log"));
    return path;
}

QString tipPath()
{
    static const QString path = dataPath(QStringLiteral("tip"));
    return path;
}

// Not kept in a static, unlike the folders above, because an empty result has to be retried.
QString sysConfigPath()
{
    return retryingFolder(&State::sysConfigPath, QStandardPaths::AppDataLocation, "appdata", "vorxsyscfg");
}

QString zipPath()
{
    return retryingFolder(&State::zipPath, QStandardPaths::TempLocation, "temp", "zip");
}

QString downloadPath()
{
    static const QString path = standardLocation(QStandardPaths::DownloadLocation, "download");
    return path;
}

QString tempPath()
{
    static const QString path = standardLocation(QStandardPaths::TempLocation, "temp");
    return path;
}

QString mp3FilePath(const QString &name)
{
    return audioPath() + QStringLiteral("%1.mp3").arg(name);
}

QString pcmFilePath(const QString &name)
{
    return audioPath() + QStringLiteral("%1.pcm").arg(name);
}

QString speechPluginPath()
{
    static const QString path = appDirPath() + QStringLiteral("/libvorx_microsoft.so");
    return path;
}

QString translationFilePath(const QString &languageCode)
{
    return appDirPath() + QStringLiteral("/translations/vorx_window_%1.qm").arg(languageCode);
}

QString startRecordSoundPath()
{
    static const QString path = tipPath() + QStringLiteral("SOUND_START_RECORD.pcm");
    // Checked on each call although the path is fixed, so a tone that arrives during the run is
    // found.
    return QFileInfo::exists(path) ? path : QString();
}

QString uninstallMarkerPath()
{
    static const QString path = appDirPath() + QStringLiteral("/Uninstall/temp_1ab201pu428eyy52wf34_cache");
    return path;
}

QString userDomain()
{
    return VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupLogin),
                                             QLatin1String(SettingKeys::UserDomain));
}

QString userWsDomain()
{
    return VorxSetting::instance()->getValue(QLatin1String(SettingKeys::GroupLogin),
                                             QLatin1String(SettingKeys::UserWsDomain));
}

namespace {

// The stored base when the URL policy accepts it, else the built-in one; a refusal is logged
// once per value, as the token would otherwise go to a host the deployment does not know.
QString acceptedOrBuiltIn(const QString &stored, bool accepted, const QString &builtIn, const char *what)
{
    // An empty value means no base is stored, so the built-in one is used without logging a
    // refusal.
    if (stored.isEmpty() || accepted)
        return stored.isEmpty() ? builtIn : stored;
    // Separate from State's mutex, so the log call made while holding it can still use the path
    // functions.
    static QMutex mutex;
    static QHash<QString, QString> lastRefused; // what -> value
    QMutexLocker lock(&mutex);
    // Kept per kind, so the API and websocket domains don't reset each other. A new entry starts
    // as empty text, which differs from any refused value, so the first refusal is logged.
    QString &last = lastRefused[QLatin1String(what)];
    if (last != stored) {
        last = stored;
        LOG_LINE(QStringLiteral("%1 refused, built-in base used: %2").arg(QLatin1String(what), stored));
    }
    return builtIn;
}

} // namespace

// The stored domain is read once, and the same text is checked and returned; a second read could
// hand out a value that was never checked.
QString apiBaseUrl()
{
    const QString domain = userDomain();
    return acceptedOrBuiltIn(domain, CloudUrlPolicy::isAcceptedApiBase(domain), builtInUrls().api,
                             "account API domain");
}

// The stored sign-in domains don't affect this base or the web base.
QString userApiBaseUrl()
{
    return builtInUrls().userApi;
}

QString webBaseUrl()
{
    return builtInUrls().web;
}

// Same route as apiBaseUrl(), but the websocket check demands no trailing slash and lets a query
// pass.
QString transWsUrl()
{
    const QString domain = userWsDomain();
    return acceptedOrBuiltIn(domain, CloudUrlPolicy::isAcceptedWebSocketUrl(domain), builtInUrls().transWs,
                             "account websocket domain");
}

QString appVersion()
{
    return QStringLiteral(NERBO_APP_VERSION);
}

bool recordAutoStartAsr()
{
    return readSwitch(SettingKeys::RecordAutoStartAsr, SettingKeys::RecordAutoStartAsrDefault);
}

void setRecordAutoStartAsr(bool on)
{
    writeSwitch(SettingKeys::RecordAutoStartAsr, on);
}

bool recordRoleAuto()
{
    return readSwitch(SettingKeys::RecordRoleAuto, SettingKeys::RecordRoleAutoDefault);
}

void setRecordRoleAuto(bool on)
{
    writeSwitch(SettingKeys::RecordRoleAuto, on);
}

bool recordShowAddress()
{
    return readSwitch(SettingKeys::RecordShowAddress, SettingKeys::RecordShowAddressDefault);
}

void setRecordShowAddress(bool on)
{
    writeSwitch(SettingKeys::RecordShowAddress, on);
}

bool musicRecordAutoSubtitleModel()
{
    return readSwitch(SettingKeys::MusicRecordAutoSubtitleModel, SettingKeys::MusicRecordAutoSubtitleModelDefault);
}

void setMusicRecordAutoSubtitleModel(bool on)
{
    writeSwitch(SettingKeys::MusicRecordAutoSubtitleModel, on);
}

bool musicRecordAutoBuildRecord()
{
    return readSwitch(SettingKeys::MusicRecordAutoBuildRecord, SettingKeys::MusicRecordAutoBuildRecordDefault);
}

void setMusicRecordAutoBuildRecord(bool on)
{
    writeSwitch(SettingKeys::MusicRecordAutoBuildRecord, on);
}

bool manualChooseRecordType()
{
    return readSwitch(SettingKeys::ManualChooseRecordType, SettingKeys::ManualChooseRecordTypeDefault);
}

bool playtipEnable()
{
    // Read directly instead of through readSwitch(), which would leave only true or false and not
    // the stored text for the log.
    const QString value = VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::PlayTipEnable),
                                                                  QLatin1String(SettingKeys::PlayTipEnableDefault));
    LOG_LINE(QStringLiteral("enable=%1").arg(value));
    return value == QLatin1String("1");
}

void setPlaytipEnable(bool on)
{
    writeSwitch(SettingKeys::PlayTipEnable, on);
}

QString cacheLastDownloadPath()
{
    return VorxSetting::instance()->getCommonValue(QLatin1String(SettingKeys::CacheLastDownloadPath));
}

void setCacheLastDownloadPath(const QString &folder)
{
    VorxSetting::instance()->setCommonValue(QLatin1String(SettingKeys::CacheLastDownloadPath), folder);
}

void setDataRootForTests(const QString &folder)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Only a warning, as paths already frozen in statics keep pointing at the earlier root.
    if (!s.dataRoot.isEmpty())
        qWarning("setDataRootForTests: the data root was in use already: %s", qPrintable(s.dataRoot));
    s.testFolder = QDir::cleanPath(folder);
    // A filled root bypasses the choice in dataRoot(), so the program folder is neither probed nor
    // written to.
    s.dataRoot = s.testFolder + QLatin1Char('/');
    s.sysConfigPath.clear();
    s.zipPath.clear();
}

void setAppDirPathForTests(const QString &folder)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.testAppDir = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

BuiltInUrls builtInUrls()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.urls;
}

void setBuiltInUrlsForTests(const BuiltInUrls &urls)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.urls = urls;
}

} // namespace SystemConfig
