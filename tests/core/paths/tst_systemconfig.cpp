/*
 * Checks the folders, file names, service addresses and stored switches that SystemConfig
 * supplies. Path tests compare results with the data root of TestEnvironment and look at what was
 * created on disk; address and switch tests write through VorxSetting or SystemConfig and read the
 * result back. The tests share one process, one data root and one settings store, so their order
 * matters and changed addresses are put back. The program has its own main because one test runs a
 * copy of this executable as a child, which prints its cache path instead of running tests.
 */
#include "core/paths/CloudUrlPolicy.h"
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QProcess>

#include <cstdio>
#include <cstring>

using Getter = bool (*)();
using Setter = void (*)(bool);
using PathAccessor = QString (*)();
// QTest::addColumn and QFETCH need these function pointer types declared as metatypes. The macro
// has to stand in the global namespace, ahead of the test class that uses the types.
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(PathAccessor)

namespace {

// Ends with a slash, so sub-folder names are appended directly, as in root() + "cache/".
QString root()
{
    return TestEnvironment::dataRoot() + QLatin1Char('/');
}

// Makes an empty file, or empties an existing one; the QFile destructor closes it. The result is
// false when the parent folder is missing or a folder already has that name.
bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

// Several cases depend on being the first path calls of the process; they come first.
class TestSystemConfig : public QObject
{
    Q_OBJECT
private slots:
    void firstCachePathCreatesRootAndFolder()
    {
        // Holds only while nothing in the process has asked for a path yet, which is why this slot
        // is declared first.
        QVERIFY(!QFileInfo::exists(root()));
        const QString cache = SystemConfig::cachePath();
        QCOMPARE(cache, root() + QStringLiteral("cache/"));
        QVERIFY(QFileInfo(cache).isDir());
    }

    // A row names an accessor, a folder under the root and the sub-folder made in it; temp and zip
    // stand for root() + "temp/zip/".
    void retryingFoldersStayEmptyUntilCreatable_data()
    {
        QTest::addColumn<PathAccessor>("accessor");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("folder");
        QTest::newRow("sysConfigPath") << PathAccessor(&SystemConfig::sysConfigPath) << QStringLiteral("appdata")
                                       << QStringLiteral("vorxsyscfg");
        QTest::newRow("zipPath") << PathAccessor(&SystemConfig::zipPath) << QStringLiteral("temp")
                                 << QStringLiteral("zip");
    }
    // Has to run before other code calls these accessors: once the folder exists, makeFile()
    // cannot put a file in its place.
    void retryingFoldersStayEmptyUntilCreatable()
    {
        QFETCH(PathAccessor, accessor);
        QFETCH(QString, location);
        QFETCH(QString, folder);
        // A file where the folder belongs keeps it from being created.
        const QString blocker = root() + location + QLatin1Char('/') + folder;
        QVERIFY(QDir().mkpath(root() + location));
        QVERIFY(makeFile(blocker));
        // Two calls in a row show that the failure is reported as an empty string both times. The
        // call after the file is removed must succeed, so a failed attempt must not be remembered
        // as final.
        QCOMPARE(accessor(), QString());
        QCOMPARE(accessor(), QString());

        QVERIFY(QFile::remove(blocker));
        QCOMPARE(accessor(), blocker + QLatin1Char('/'));
        QVERIFY(QFileInfo(blocker).isDir());
    }

    // The folder name can differ from the accessor's name: audioPath() uses audios.
    void perPurposeFolders_data()
    {
        QTest::addColumn<PathAccessor>("accessor");
        QTest::addColumn<QString>("sub");
        QTest::newRow("audio") << PathAccessor(&SystemConfig::audioPath) << QStringLiteral("audios");
        QTest::newRow("cache") << PathAccessor(&SystemConfig::cachePath) << QStringLiteral("cache");
        QTest::newRow("config") << PathAccessor(&SystemConfig::configPath) << QStringLiteral("config");
        QTest::newRow("db") << PathAccessor(&SystemConfig::dbPath) << QStringLiteral("db");
        QTest::newRow("log") << PathAccessor(&SystemConfig::logPath) << QStringLiteral("log");
        QTest::newRow("tip") << PathAccessor(&SystemConfig::tipPath) << QStringLiteral("tip");
    }
    void perPurposeFolders()
    {
        QFETCH(PathAccessor, accessor);
        QFETCH(QString, sub);
        const QString expected = root() + sub + QLatin1Char('/');
        QCOMPARE(accessor(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        // The second call finds the folder already there and must give the same text. dataPath()
        // with the same name must lead to the same place.
        QCOMPARE(accessor(), expected);
        QCOMPARE(SystemConfig::dataPath(sub), expected);
    }

    // The parent folder a has to be created along with b, so making just the last level would not
    // be enough.
    void dataPathCreatesNestedFolders()
    {
        const QString first = SystemConfig::dataPath(QStringLiteral("a/b"));
        QCOMPARE(first, root() + QStringLiteral("a/b/"));
        QVERIFY(QFileInfo(first).isDir());
        QCOMPARE(SystemConfig::dataPath(QStringLiteral("a/b")), first);
    }

    // The paths under test are computed here, while the table is filled, and fileNames() just
    // compares them. The program, temp and download folders come without a final slash, unlike the
    // results of dataPath().
    void fileNames_data()
    {
        const QString app = QCoreApplication::applicationDirPath();
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pcm") << SystemConfig::pcmFilePath(QStringLiteral("123")) << root() + QStringLiteral("audios/123.pcm");
        QTest::newRow("mp3") << SystemConfig::mp3FilePath(QStringLiteral("123")) << root() + QStringLiteral("audios/123.mp3");
        QTest::newRow("plug-in") << SystemConfig::speechPluginPath() << app + QStringLiteral("/libvorx_microsoft.so");
        QTest::newRow("translation") << SystemConfig::translationFilePath(QStringLiteral("JA"))
                                     << app + QStringLiteral("/translations/vorx_window_JA.qm");
        QTest::newRow("marker") << SystemConfig::uninstallMarkerPath()
                                << app + QStringLiteral("/Uninstall/temp_1ab201pu428eyy52wf34_cache");
        QTest::newRow("program folder") << SystemConfig::appDirPath() << app;
        QTest::newRow("temp") << SystemConfig::tempPath() << root() + QStringLiteral("temp");
        QTest::newRow("download") << SystemConfig::downloadPath() << root() + QStringLiteral("download");
    }
    void fileNames()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void startRecordSoundAppearsOnceDownloaded()
    {
        // tipPath() also creates the folder that makeFile() needs below.
        const QString tone = SystemConfig::tipPath() + QStringLiteral("SOUND_START_RECORD.pcm");
        // An empty string means that the sound file is not there. The three calls see it missing,
        // present and missing again, so its existence must be checked at the call and not
        // remembered.
        QCOMPARE(SystemConfig::startRecordSoundPath(), QString());
        QVERIFY(makeFile(tone));
        QCOMPARE(SystemConfig::startRecordSoundPath(), tone);
        QVERIFY(QFile::remove(tone));
        QCOMPARE(SystemConfig::startRecordSoundPath(), QString());
    }

    void builtInUrlsAreSecureAndReserved()
    {
        const SystemConfig::BuiltInUrls urls = SystemConfig::builtInUrls();
        for (const QString &base : {urls.api, urls.userApi, urls.web}) {
            // The top-level domain .invalid is reserved and does not resolve, so the built-in
            // addresses reach no real server.
            const QUrl url(base);
            QCOMPARE(url.scheme(), QStringLiteral("https"));
            QVERIFY2(url.host().endsWith(QStringLiteral(".invalid")), qPrintable(base));
            // CloudUrlPolicy demands the same final slash of an API base.
            QVERIFY2(base.endsWith(QLatin1Char('/')), qPrintable(base));
        }
        const QUrl ws(urls.transWs);
        QCOMPARE(ws.scheme(), QStringLiteral("wss"));
        QVERIFY(ws.host().endsWith(QStringLiteral(".invalid")));
        QCOMPARE(ws.path(), QStringLiteral("/ws"));
        QCOMPARE(SystemConfig::appVersion(), QStringLiteral("1.1.4"));
    }

    // The second row fails on its hosts, the third on its schemes: a.cloud.example is listed, but
    // http and ws are still refused.
    void signInDomainsReplaceDefaultsOnlyWhenAccepted_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("wsDomain");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("listed hosts") << "https://a.cloud.example/" << "wss://w.cloud.example/ws" << true;
        QTest::newRow("unlisted hosts") << "https://a.attacker.example/" << "wss://w.attacker.example/ws" << false;
        QTest::newRow("plain text on listed hosts") << "http://a.cloud.example/" << "ws://w.cloud.example/ws" << false;
    }
    void signInDomainsReplaceDefaultsOnlyWhenAccepted()
    {
        QFETCH(QString, domain);
        QFETCH(QString, wsDomain);
        QFETCH(bool, accepted);
        CloudUrlPolicy::setAllowedForTesting({QStringLiteral("cloud.example")}, false);
        const SystemConfig::BuiltInUrls urls = SystemConfig::builtInUrls();
        VorxSetting *store = VorxSetting::instance();
        // No sign-in domain is stored yet, so the built-in addresses apply. Later rows rely on the
        // earlier ones having emptied both values at their end.
        QCOMPARE(SystemConfig::apiBaseUrl(), urls.api);
        QCOMPARE(SystemConfig::transWsUrl(), urls.transWs);

        // Starts a capture for this row, before the first read that can refuse a stored domain.
        LogCapture log;
        store->setValue(QStringLiteral("login"), QStringLiteral("user_domain"), domain);
        store->setValue(QStringLiteral("login"), QStringLiteral("user_ws_domain"), wsDomain);
        // These two return the stored text even when it is refused; the policy takes effect in
        // apiBaseUrl() and transWsUrl().
        QCOMPARE(SystemConfig::userDomain(), domain);
        QCOMPARE(SystemConfig::userWsDomain(), wsDomain);
        QCOMPARE(SystemConfig::apiBaseUrl(), accepted ? domain : urls.api);
        QCOMPARE(SystemConfig::transWsUrl(), accepted ? wsDomain : urls.transWs);
        // Reads the same value a second time on purpose: with a refused domain this must not add
        // another message to the one counted below.
        QCOMPARE(SystemConfig::apiBaseUrl(), accepted ? domain : urls.api);
        // A sign-in domain replaces the API and websocket addresses, but not the user API and web
        // ones.
        QCOMPARE(SystemConfig::userApiBaseUrl(), urls.userApi);
        QCOMPARE(SystemConfig::webBaseUrl(), urls.web);
        // A refusal is logged once per value.
        QCOMPARE(log.messages().filter(QStringLiteral("account API domain refused")).size(), accepted ? 0 : 1);
        QCOMPARE(log.messages().filter(QStringLiteral("account websocket domain refused")).size(), accepted ? 0 : 1);

        // Sign-out empties them.
        store->setValue(QStringLiteral("login"), QStringLiteral("user_domain"), QString());
        store->setValue(QStringLiteral("login"), QStringLiteral("user_ws_domain"), QString());
        QCOMPARE(SystemConfig::apiBaseUrl(), urls.api);
        QCOMPARE(SystemConfig::transWsUrl(), urls.transWs);
        CloudUrlPolicy::resetForTesting();
    }

    void testsCanPointUrlsAtLocalServers()
    {
        const SystemConfig::BuiltInUrls original = SystemConfig::builtInUrls();
        // The order is api, userApi, web, transWs, which the ports 1 to 4 make visible. The first
        // and last show up in apiBaseUrl() and transWsUrl() because the stored sign-in domains are
        // empty at this point.
        SystemConfig::setBuiltInUrlsForTests({QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("http://127.0.0.1:2/"),
                                              QStringLiteral("http://127.0.0.1:3/"), QStringLiteral("ws://127.0.0.1:4/ws")});
        QCOMPARE(SystemConfig::apiBaseUrl(), QStringLiteral("http://127.0.0.1:1/"));
        QCOMPARE(SystemConfig::userApiBaseUrl(), QStringLiteral("http://127.0.0.1:2/"));
        QCOMPARE(SystemConfig::webBaseUrl(), QStringLiteral("http://127.0.0.1:3/"));
        QCOMPARE(SystemConfig::transWsUrl(), QStringLiteral("ws://127.0.0.1:4/ws"));
        // The addresses are process-wide, so the originals go back for the tests that follow.
        SystemConfig::setBuiltInUrlsForTests(original);
        QCOMPARE(SystemConfig::userApiBaseUrl(), original.userApi);
    }

    void switches_data()
    {
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<Setter>("setter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("defaultValue");
        QTest::newRow("recordAutoStartAsr") << Getter(&SystemConfig::recordAutoStartAsr)
                                            << Setter(&SystemConfig::setRecordAutoStartAsr)
                                            << QStringLiteral("record_auto_start_asr") << true;
        QTest::newRow("recordRoleAuto") << Getter(&SystemConfig::recordRoleAuto)
                                        << Setter(&SystemConfig::setRecordRoleAuto)
                                        << QStringLiteral("record_role_auto") << false;
        QTest::newRow("recordShowAddress") << Getter(&SystemConfig::recordShowAddress)
                                           << Setter(&SystemConfig::setRecordShowAddress)
                                           << QStringLiteral("record_show_address") << true;
        QTest::newRow("musicRecordAutoSubtitleModel") << Getter(&SystemConfig::musicRecordAutoSubtitleModel)
                                                      << Setter(&SystemConfig::setMusicRecordAutoSubtitleModel)
                                                      << QStringLiteral("music_record_auto_subtitle_model") << true;
        QTest::newRow("musicRecordAutoBuildRecord") << Getter(&SystemConfig::musicRecordAutoBuildRecord)
                                                    << Setter(&SystemConfig::setMusicRecordAutoBuildRecord)
                                                    << QStringLiteral("music_record_auto_build_record") << true;
        // The null setter makes switches() skip the writing part for this row.
        QTest::newRow("manualChooseRecordType") << Getter(&SystemConfig::manualChooseRecordType) << Setter(nullptr)
                                                << QStringLiteral("manual_choose_reocrd_type") << false;
        QTest::newRow("playtipEnable") << Getter(&SystemConfig::playtipEnable)
                                       << Setter(&SystemConfig::setPlaytipEnable) << QStringLiteral("play_tip_enable")
                                       << true;
    }
    // An absent or empty value means the default. The text 1 means on, and the other texts tried
    // mean off, even where the default is true.
    void switches()
    {
        QFETCH(Getter, getter);
        QFETCH(Setter, setter);
        QFETCH(QString, key);
        QFETCH(bool, defaultValue);
        VorxSetting *store = VorxSetting::instance();

        // For play_tip_enable this depends on the order of slots: playtipEnableLogsStoredText()
        // stores that key, so it must come later.
        QCOMPARE(getter(), defaultValue); // never stored
        store->setCommonValue(key, QString());
        QCOMPARE(getter(), defaultValue);
        store->setCommonValue(key, QStringLiteral("1"));
        QCOMPARE(getter(), true);
        // The stored text is compared exactly: the forms with a space show that nothing is
        // trimmed, 01 that it is not read as a number, and true that words do not count.
        for (const char *other : {"0", "true", "yes", " 1", "1 ", "01", "2"}) {
            store->setCommonValue(key, QLatin1String(other));
            QVERIFY2(!getter(), other);
        }
        if (setter) {
            setter(true);
            QCOMPARE(store->getCommonValue(key), QStringLiteral("1"));
            QCOMPARE(getter(), true);
            // Off must be stored as 0 and not as an empty text. Empty brings back the default, so
            // a switch that defaults to true would turn itself on again.
            setter(false);
            QCOMPARE(store->getCommonValue(key), QStringLiteral("0"));
            QCOMPARE(getter(), false);
        }
    }

    void playtipEnableLogsStoredText()
    {
        // The capture has to exist before the setter runs, or the message would be missed.
        LogCapture log;
        SystemConfig::setPlaytipEnable(true);
        QVERIFY(SystemConfig::playtipEnable());
        QVERIFY(log.contains(QStringLiteral("enable=1")));
    }

    void lastDownloadFolderIsRemembered()
    {
        // The non-ASCII characters show that a path passes through the store unchanged.
        const QString folder = QString::fromUtf8("/home/u/导出");
        SystemConfig::setCacheLastDownloadPath(folder);
        QCOMPARE(SystemConfig::cacheLastDownloadPath(), folder);
        QCOMPARE(VorxSetting::instance()->getCommonValue(QStringLiteral("cache_last_download_path")), folder);
    }

    // Six threads ask at once for the folder race, which no earlier test has requested, and must
    // agree on its path. Thread 2, for example, must see root() + "race/" followed by root() +
    // "audios/2.pcm".
    void concurrentFirstCallsAgree()
    {
        constexpr int threadCount = 6;
        // A thread writes just its own element, so no lock is needed; the main thread reads them
        // after wait() has returned.
        QString seen[threadCount];
        std::atomic<bool> go{false};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < threadCount; ++t) {
            // The index is captured by value because the loop changes it while the thread runs.
            // The flag and the results are captured by reference, so the threads must end before
            // this function does.
            threads.emplace_back(QThread::create([&, t] {
                // Spinning on the flag holds the early threads back until the last one has been
                // started, so that the calls overlap as much as possible.
                while (!go.load()) {
                }
                seen[t] = SystemConfig::dataPath(QStringLiteral("race")) + SystemConfig::pcmFilePath(QString::number(t));
            }));
            threads.back()->start();
        }
        go = true;
        for (auto &thread : threads)
            QVERIFY(thread->wait(5000));
        for (int t = 0; t < threadCount; ++t)
            QCOMPARE(seen[t], root() + QStringLiteral("race/") + root() + QStringLiteral("audios/%1.pcm").arg(t));
    }

    // Without the test hook the data root sits beside the executable, or in the user's
    // data folder when it cannot be made there.
    void dataRootFollowsProgramFolder_data()
    {
        QTest::addColumn<bool>("programFolderUsable");
        QTest::newRow("writable") << true;
        QTest::newRow("blocked") << false;
    }
    void dataRootFollowsProgramFolder()
    {
        QFETCH(bool, programFolderUsable);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("program"));
        const QString home = TestEnvironment::freshFolder(QStringLiteral("home"));
        const QString program = folder + QStringLiteral("/tst_systemconfig");
        // It has to be a copy, because applicationDirPath() follows a symbolic link back to the
        // original folder. The file name matters too: Qt uses it as the application name when none
        // is set, and it appears in the expected fallback path.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        // A plain file named vorxdata keeps the folder of that name from being made beside the
        // program.
        if (!programFolderUsable)
            QVERIFY(makeFile(folder + QStringLiteral("/vorxdata")));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // XDG_DATA_HOME takes precedence over .local/share under HOME, so it has to go for the
        // fallback to land in the test's own home folder.
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        child.setProcessEnvironment(env);
        child.start(program, {QStringLiteral("--print-cache-path")});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        const QString expected = programFolderUsable
                                     ? folder + QStringLiteral("/vorxdata/cache/")
                                     : home + QStringLiteral("/.local/share/tst_systemconfig/vorxdata/cache/");
        // The whole output is compared, so the child may print nothing else to stdout, not even a
        // line break.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), expected);
        QVERIFY(QFileInfo(expected).isDir());
    }
};

// Child of dataRootFollowsProgramFolder: the cache folder of an unhooked process.
static int printCachePath(int argc, char *argv[])
{
    // The program folder and the application name both come from this object. No name is set here,
    // so the executable's file name is used.
    QCoreApplication app(argc, argv);
    std::fputs(SystemConfig::cachePath().toUtf8().constData(), stdout);
    return 0;
}

int main(int argc, char *argv[])
{
    // Has to come before prepareProcess(), because the child must find its data root without the
    // test hook.
    if (argc == 2 && std::strcmp(argv[1], "--print-cache-path") == 0)
        return printCachePath(argc, argv);
    // Runs before the QApplication exists, while prepareApplication() runs after it; keep that
    // order.
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::prepareApplication();
    TestSystemConfig test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));
}

#include "tst_systemconfig.moc"
