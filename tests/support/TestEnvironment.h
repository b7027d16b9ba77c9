#pragma once

#include <QString>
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

    // The temporary folder of this test process; removed when the process ends.
    static QString root();
    // The program's data root in this process: a sub-folder of the root.
    static QString dataRoot();
    // A fresh, empty sub-folder of the root for one test case.
    static QString freshFolder(const QString &name);

private:
    static std::unique_ptr<QTemporaryDir> &tempDir();
};
