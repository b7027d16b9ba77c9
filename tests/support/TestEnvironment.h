#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What every test process runs in: Qt's test locations, an offscreen platform and a
// temporary folder holding the program's data root.
class TestEnvironment
{
public:
    // Called once by the test main before the application object exists.
    static void prepareProcess();
    // Called once after the application object exists.
    static void prepareApplication();
    // Instead of both, before the application object: the process keeps Qt's real standard
    // locations and the machine's temporary folder, with a HOME and XDG folders of its own
    // (UserFolders in root()/user), and no data-root hook.
    static void prepareWithUserFolders();
    // Qt Test's command line: argv as the application object left it, with no limit on the
    // messages printed (-maxwarnings 0) unless it sets one. Every log line of the program is
    // a message, and past Qt Test's default of 2,000 a late failure would show none of its own.
    static QStringList testArguments(int argc, char *argv[]);

    // The temporary folder of this test process; removed when the process ends.
    static QString root();
    // The program's data root in this process: a sub-folder of the root; empty with the
    // user folders, where the program decides it.
    static QString dataRoot();
    // A fresh, empty sub-folder of the root for one test case.
    static QString freshFolder(const QString &name);

private:
    static std::unique_ptr<QTemporaryDir> &tempDir();
    static bool &userFolders(); // prepareWithUserFolders ran
};
