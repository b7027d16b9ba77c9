/*
 * Copies the running test executable into a sandbox as the program "nerbo", starts the copy with
 * --use-folders and compares the folders it reports with what each table row expects. main()
 * separates the two roles: the child calls the path accessors, prints the results and writes
 * settings, while the parent runs the Qt Test cases. Both sides share kPaths, which the child
 * walks for its output and the parent uses for the number of lines it must get back. Afterwards
 * the parent checks the sandbox on disk and the child's error output, so a wrong path, a stray
 * file or a missing log message fails the row.
 */
#include "core/paths/SystemConfig.h"
#include "core/settings/VorxSetting.h"
#include "core/util/Singleton.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/UserFolders.h"

#include <QDirIterator>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

using PathAccessor = QString (*)();

// These wrappers bind a fixed argument, so that accessors taking a parameter fit the argument-less
// PathAccessor signature in kPaths.
QString mp3File() { return SystemConfig::mp3FilePath(QStringLiteral("r1")); }
QString pcmFile() { return SystemConfig::pcmFilePath(QStringLiteral("r1")); }
QString unfinishedFolder() { return SystemConfig::dataPath(QStringLiteral("unfinished")); }
QString translationFile() { return SystemConfig::translationFilePath(QStringLiteral("EN")); }

// What the child prints, in this order.
const QList<QPair<const char *, PathAccessor>> kPaths{
    {"appDirPath", &SystemConfig::appDirPath},
    {"audioPath", &SystemConfig::audioPath},
    {"cachePath", &SystemConfig::cachePath},
    {"configPath", &SystemConfig::configPath},
    {"dbPath", &SystemConfig::dbPath},
    {"logPath", &SystemConfig::logPath},
    {"tipPath", &SystemConfig::tipPath},
    {"unfinished", &unfinishedFolder},
    {"sysConfigPath", &SystemConfig::sysConfigPath},
    {"zipPath", &SystemConfig::zipPath},
    {"downloadPath", &SystemConfig::downloadPath},
    {"tempPath", &SystemConfig::tempPath},
    {"mp3FilePath", &mp3File},
    {"pcmFilePath", &pcmFile},
    {"speechPluginPath", &SystemConfig::speechPluginPath},
    {"translationFilePath", &translationFile},
    {"uninstallMarkerPath", &SystemConfig::uninstallMarkerPath},
};

// State of the program folder before the child starts. Writable puts the data root inside it;
// ReadOnly takes its write permission away and Blocked puts a file named vorxdata where the data
// root would go, and both move the data root to the user's data folder.
enum class Program { Writable, ReadOnly, Blocked };

// Every entry below folder, relative to it, folders with a trailing "/".
QStringList entriesBelow(const QString &folder)
{
    // The folder must come without a trailing slash, because size() + 1 cuts off exactly one
    // separator: below "/s/opt/nerbo" the folder "/s/opt/nerbo/vorxdata/db" becomes
    // "vorxdata/db/".
    QStringList found;
    // Hidden and System entries are included so that dot files and special files count as
    // leftovers too.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found << path.mid(folder.size() + 1) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    // The iterator promises no order, so sorting is what allows comparison with a fixed list.
    found.sort();
    return found;
}

bool within(const QString &path, const QString &folder)
{
    // The added slash keeps "/s/home2" from counting as inside "/s/home". The folder itself is not
    // within itself, so callers that accept it compare for equality as well.
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

// QTest::addColumn and QFETCH need the enum as a metatype, and the macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Program)

// The program's folders and the paths joined onto them, in a process that keeps Qt's real
// standard locations: a HOME, XDG folders and a temporary folder of the test's own, and a
// copy of this program as the program folder. No data-root hook: the process decides.
class TestUserFolders : public QObject
{
    Q_OBJECT
private slots:
    void everyFolderLiesInTheUsersFolders_data()
    {
        QTest::addColumn<Program>("program");
        QTest::addColumn<bool>("dataBlocked"); // a file where the program's data folder belongs
        QTest::newRow("program folder writable") << Program::Writable << false;
        QTest::newRow("program folder read-only") << Program::ReadOnly << false;
        QTest::newRow("program folder blocked") << Program::Blocked << false;
        // With a writable program folder the data root does not depend on the user's data folder,
        // so here just the system settings lose their place. The next row takes away both places.
        QTest::newRow("settings folder cannot be made") << Program::Writable << true;
        QTest::newRow("no data folder can be made") << Program::Blocked << true;
    }
    void everyFolderLiesInTheUsersFolders()
    {
        QFETCH(Program, program);
        QFETCH(bool, dataBlocked);
        if (program == Program::ReadOnly && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder; the blocked rows cover the fallback for root");
        QTemporaryDir sandbox(TestEnvironment::root() + QStringLiteral("/sandbox-XXXXXX"));
        QVERIFY(sandbox.isValid());
        const UserFolders user(sandbox.path());
        QVERIFY(user.make());
        const QString work = sandbox.path() + QStringLiteral("/work");
        const QString folder = sandbox.path() + QStringLiteral("/opt/nerbo");
        QVERIFY(QDir().mkpath(work));
        QVERIFY(QDir().mkpath(folder));
        const QString binary = folder + QStringLiteral("/nerbo");
        // QFile::copy carries the permissions over, so the copy can be executed. It must happen
        // before the folder is made read-only.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), binary));
        const QString appData = user.data + QStringLiteral("/nerbo");
        // A plain file in the place of a folder makes creating anything below it fail, for root as
        // well, which removed permissions would not achieve.
        if (dataBlocked)
            QVERIFY(TestFiles::write(appData, "not a folder"));
        if (program == Program::Blocked)
            QVERIFY(TestFiles::write(folder + QStringLiteral("/vorxdata"), "not a folder"));
        const QFile::Permissions usual = QFileInfo(folder).permissions();
        if (program == Program::ReadOnly)
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        // Runs on every exit from the test, including the early return of a failed check. It is
        // declared after sandbox and so runs before the sandbox is removed, which needs write
        // permission on this folder to delete the binary in it.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(folder, usual); });

        QProcess child;
        child.setProcessEnvironment(user.environment(QProcessEnvironment::systemEnvironment(), true));
        // An empty folder of its own as working folder makes a write through a relative path
        // visible; it must still be empty at the end.
        child.setWorkingDirectory(work);
        child.start(binary, {QStringLiteral("--use-folders")});
        QVERIFY(child.waitForFinished(60000));
        // Read before the exit check so that a failing child's own messages appear in the test
        // output.
        const QString log = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(log));
        QMap<QString, QString> paths;
        const QString printed = QString::fromUtf8(child.readAllStandardOutput());
        // The cut is at the first tab. An empty path still arrives as "sysConfigPath" followed by
        // a tab, so it is stored with an empty value and counts towards the size compared below.
        for (const QString &line : printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            paths.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
        QCOMPARE(paths.size(), kPaths.size());

        const bool inProgramFolder = program == Program::Writable;
        const QString dataRoot = (inProgramFolder ? folder : appData) + QStringLiteral("/vorxdata/");
        // False just in the row that blocks both places. The paths below dataRoot are still
        // expected unchanged there, although the folders do not exist.
        const bool dataMade = inProgramFolder || !dataBlocked;
        // Unlike the data folders, the system settings path is expected to be empty when its
        // folder cannot be made.
        const QString sysConfig = dataBlocked ? QString() : appData + QStringLiteral("/vorxsyscfg/");
        // The trailing slashes are part of the expectation: the program, download and temporary
        // folders come without one, the others with one, so names can be appended to those
        // directly.
        const QMap<QString, QString> folders{
            {"appDirPath", folder},
            {"audioPath", dataRoot + QStringLiteral("audios/")},
            {"cachePath", dataRoot + QStringLiteral("cache/")},
            {"configPath", dataRoot + QStringLiteral("config/")},
            {"dbPath", dataRoot + QStringLiteral("db/")},
            {"logPath", dataRoot + QStringLiteral("log/")},
            {"tipPath", dataRoot + QStringLiteral("tip/")},
            {"unfinished", dataRoot + QStringLiteral("unfinished/")},
            {"sysConfigPath", sysConfig},
            {"zipPath", user.temp + QStringLiteral("/zip/")},
            {"downloadPath", user.home + QStringLiteral("/Downloads")},
            {"tempPath", user.temp},
        };
        for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
            QCOMPARE(paths.value(it.key()), it.value());
            // Made by its first call where it can be; the download folder is the user's to make.
            const bool made = !it.value().isEmpty() && it.key() != QLatin1String("downloadPath")
                              && (dataMade || !it.value().startsWith(dataRoot));
            if (made)
                QVERIFY2(QFileInfo(it.value()).isDir(), qPrintable(it.key()));
        }
        // A file path's folder is the one it was joined onto, and its name is whole.
        const QList<QStringList> files{{"mp3FilePath", paths.value("audioPath"), "r1.mp3"},
                                       {"pcmFilePath", paths.value("audioPath"), "r1.pcm"},
                                       {"speechPluginPath", folder + "/", "libvorx_microsoft.so"},
                                       {"translationFilePath", folder + "/translations/", "vorx_window_EN.qm"},
                                       {"uninstallMarkerPath", folder + "/Uninstall/", "temp_1ab201pu428eyy52wf34_cache"}};
        // The audio entries build on the path the child reported, which the loop above has already
        // compared with the expected one.
        for (const QStringList &file : files)
            QCOMPARE(paths.value(file.at(0)), file.at(1) + file.at(2));
        for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
            const QString &path = it.value();
            const QString shown = it.key() + QLatin1Char(' ') + path;
            // A double slash would mean that a folder ending in "/" was joined with another
            // separator.
            QVERIFY2(!path.contains(QLatin1String("//")), qPrintable(shown));
            QVERIFY2(path.isEmpty() || within(path, user.home) || path == user.temp || within(path, user.temp)
                             || path == folder || within(path, folder),
                     qPrintable(shown));
        }

        // What the process wrote lies in the user's folders or its data root, never in the
        // working folder or beside a folder it joined a name onto.
        QCOMPARE(entriesBelow(work), QStringList());
        // entryList sorts by name, so the literal must stay in alphabetical order. The parentheses
        // around it keep its commas from splitting the macro's arguments.
        QCOMPARE(QDir(sandbox.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"home", "opt", "tmp", "work"}));
        // A name joined without a separator would show up here, for example as "nerbovorxdata"
        // next to "nerbo".
        QCOMPARE(QDir(sandbox.path() + QStringLiteral("/opt")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"nerbo"});
        QStringList inProgram = entriesBelow(folder);
        // The copied binary is the test's own entry. What remains is the child's output or, in the
        // Blocked rows, the planted file, listed as "vorxdata" without a slash because it is no
        // folder.
        inProgram.removeAll(QStringLiteral("nerbo"));
        if (inProgramFolder) {
            for (const QString &entry : qAsConst(inProgram))
                QVERIFY2(entry.startsWith(QLatin1String("vorxdata/")), qPrintable(entry));
        } else {
            QCOMPARE(inProgram, program == Program::Blocked ? QStringList{"vorxdata"} : QStringList());
        }
        const QString settings = paths.value("configPath") + QStringLiteral("setting.ini");
        const QString system = sysConfig + QStringLiteral("system.ini");
        QCOMPARE(QFileInfo::exists(settings), dataMade);
        QCOMPARE(QFileInfo::exists(system), !dataBlocked);
        if (!dataBlocked)
            QVERIFY(TestFiles::read(system).contains("display_scale_value=MS41"));

        // A folder that cannot be made is logged with what stands in its way.
        const QString refusal = QStringLiteral("folder %1 cannot be created: %2 is no folder");
        // Comparing with the flag checks both directions: the message must appear when the folder
        // is blocked and must be absent otherwise. The obstacle named is appData, the file
        // standing in for the parent folder, not the folder that was asked for.
        QCOMPARE(log.contains(refusal.arg(appData + QStringLiteral("/vorxsyscfg/"), appData)), dataBlocked);
        QCOMPARE(log.contains(refusal.arg(appData + QStringLiteral("/vorxdata/"), appData)), !dataMade);
        QCOMPARE(log.contains(QStringLiteral("settings write failed: system.ini keys=common/display_scale_value: "
                                             "its folder cannot be created")),
                 dataBlocked);
    }
};

// Child of everyFolderLiesInTheUsersFolders: uses the folders as the program's start does,
// prints each path as "name<tab>path", writes both settings files and ends.
static int useFolders(int argc, char *argv[])
{
    // As the program: the name decides the folders, and the machine-wide settings are read
    // before the application object exists.
    QCoreApplication::setApplicationName(QStringLiteral("nerbo"));
    VorxSetting::instance()->getSystemValue(QStringLiteral("display_scale_value"), QStringLiteral("1.0"));
    QCoreApplication app(argc, argv);
    // Calling the accessors matters beyond the printing, since the parent then looks for the
    // folders on disk. The order is free for the parent, which collects the lines in a map; the
    // encoding must stay UTF-8 on both sides.
    for (const auto &path : kPaths)
        std::printf("%s\t%s\n", path.first, path.second().toUtf8().constData());
    // No result is checked here, because the child has to end with code 0 even when a folder is
    // blocked; the parent judges by the files and the log. Both files must be written before the
    // return, as the parent looks for them once the process has ended.
    VorxSetting::instance()->setSystemValue(QStringLiteral("display_scale_value"), QStringLiteral("1.5"));
    VorxSetting::instance()->setCommonValue(QStringLiteral("setting_auto_stop_record"), QStringLiteral("1"));
    Singleton<VorxSetting>::destroy(); // writes setting.ini back
    return 0;
}

int main(int argc, char *argv[])
{
    // Must come before prepareProcess(), so that the child runs without the test environment's
    // setup and takes its folders from the environment the parent passed. Any other arguments go
    // on to Qt Test.
    if (argc == 2 && std::strcmp(argv[1], "--use-folders") == 0)
        return useFolders(argc, argv);
    TestEnvironment::prepareProcess();
    QApplication app(argc, argv);
    TestEnvironment::prepareApplication();
    TestUserFolders test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, TestEnvironment::testArguments(argc, argv));
}

#include "tst_userfolders.moc"
