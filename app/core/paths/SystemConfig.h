#pragma once

#include <QString>

// Where the program keeps its files, which cloud endpoints it talks to, the version it
// reports and the on/off preferences. Callable from any thread once the application
// object exists. Folders end in "/"; Qt's own locations and file paths do not.
namespace SystemConfig {

// The executable's folder (no trailing "/"), where the program keeps its installation-wide
// files, and the executable itself.
QString appDirPath();
QString appFilePath();

// A folder under the data root, created when missing: root + sub + "/". The root is
// <program folder>/vorxdata/ when writable, else the user's local application data
// folder + "/vorxdata/".
QString dataPath(const QString &sub);
// Folders under the data root, created by the first call of each.
QString audioPath();
QString cachePath();
QString configPath();
QString dbPath();
QString logPath();
QString tipPath();

// Machine-wide settings folder and log export staging folder; empty while they cannot
// be created (logged once per folder), retried on the next call.
QString sysConfigPath();
QString zipPath();
// The user's download and temporary folders as Qt gives them, without the trailing "/":
// join names onto them with QDir::filePath.
QString downloadPath();
QString tempPath();

QString mp3FilePath(const QString &name);
QString pcmFilePath(const QString &name);
QString speechPluginPath();
QString translationFilePath(const QString &languageCode);
// The downloaded start-of-recording tone, or empty while it is not there.
QString startRecordSoundPath();
QString uninstallMarkerPath();

// Cloud endpoints: the bases handed out at sign-in replace the built-in ones when the URL
// policy accepts them (https, or wss, on a configured host); a refused one is logged once and
// the built-in base used. userDomain and userWsDomain are the stored texts as they are, for
// deciding whether one is stored; connect only to what the other accessors hand out.
QString userDomain();
QString userWsDomain();
QString apiBaseUrl();
QString userApiBaseUrl();
QString webBaseUrl();
QString transWsUrl();
QString appVersion();

// On/off preferences stored as "1" or "0"; any other stored text reads as false.
bool recordAutoStartAsr();
void setRecordAutoStartAsr(bool on);
bool recordRoleAuto();
void setRecordRoleAuto(bool on);
bool recordShowAddress();
void setRecordShowAddress(bool on);
bool musicRecordAutoSubtitleModel();
void setMusicRecordAutoSubtitleModel(bool on);
bool musicRecordAutoBuildRecord();
void setMusicRecordAutoBuildRecord(bool on);
bool manualChooseRecordType();
bool playtipEnable();
void setPlaytipEnable(bool on);

// The export folder chosen last (empty until one was chosen).
QString cacheLastDownloadPath();
void setCacheLastDownloadPath(const QString &folder);

// Tests only, before the first path call: the data root becomes folder + "/", and the
// application data, temporary and download locations sub-folders of it, so that the
// process writes nothing outside folder.
void setDataRootForTests(const QString &folder);
// Tests only: appDirPath() reports folder instead (empty restores the executable's folder).
void setAppDirPathForTests(const QString &folder);

// The built-in endpoint bases, which tests may point at local servers.
struct BuiltInUrls
{
    QString api;
    QString userApi;
    QString web;
    QString transWs;
};
BuiltInUrls builtInUrls();
void setBuiltInUrlsForTests(const BuiltInUrls &urls);

} // namespace SystemConfig
