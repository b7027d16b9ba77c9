/*
 * Sets up a test process in one of two ways around a single temporary folder. prepareProcess() and
 * then prepareApplication() switch Qt to its test locations and hand the program a data root;
 * prepareWithUserFolders() points the environment at folders of its own instead. The folder and
 * the flag for the second way are function-local statics that the path methods read.
 */
#include "support/TestEnvironment.h"

#include "core/paths/SystemConfig.h"
#include "support/UserFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <QUuid>

std::unique_ptr<QTemporaryDir> &TestEnvironment::tempDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void TestEnvironment::prepareProcess()
{
    // A platform set from outside wins, so a test can still be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
}

void TestEnvironment::prepareApplication()
{
    tempDir().reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/nerbo-test-XXXXXX")));
    Q_ASSERT(tempDir()->isValid());
    // dataRoot() is empty until the temporary folder exists, so this comes after the reset.
    SystemConfig::setDataRootForTests(dataRoot());
}

void TestEnvironment::prepareWithUserFolders()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tempDir().reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/nerbo-test-XXXXXX")));
    Q_ASSERT(tempDir()->isValid());
    const UserFolders folders(tempDir()->path() + QStringLiteral("/user"));
    if (!folders.make())
        qFatal("user folders cannot be made in %s", qPrintable(folders.root));
    folders.apply(false);
    userFolders() = true;
}

QStringList TestEnvironment::testArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!arguments.contains(QStringLiteral("-maxwarnings"))) {
        // The value goes in first and the option then pushes it back: "t -v2" becomes "t
        // -maxwarnings 0 -v2". With no arguments at all the position is 0.
        const int afterProgram = qMin(1, arguments.size());
        arguments.insert(afterProgram, QStringLiteral("0"));
        arguments.insert(afterProgram, QStringLiteral("-maxwarnings"));
    }
    return arguments;
}

QString TestEnvironment::root()
{
    return tempDir() ? tempDir()->path() : QString();
}

QString TestEnvironment::dataRoot()
{
    return tempDir() && !userFolders() ? tempDir()->path() + QStringLiteral("/data") : QString();
}

bool &TestEnvironment::userFolders()
{
    static bool used = false;
    return used;
}

QString TestEnvironment::freshFolder(const QString &name)
{
    // Eight hex digits of a new UUID keep two calls with the same name apart.
    const QString path = root() + QLatin1Char('/') + name + QLatin1Char('-')
                         + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}
