/*
 * Starts small files through InstallerLauncher and checks both the returned text, empty for a
 * start that worked, and what really ran. The script leaves its trace in a marker file, one line
 * per run, so the tests can tell no run, one run and two runs apart although the started process
 * is detached.
 */
#include "platform/process/InstallerLauncher.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A shell script that appends one line to marker each time it runs.
QString writeInstallerScript(const QString &folder, const QString &marker)
{
    const QString path = folder + QStringLiteral("/installer");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write("#!/bin/sh\necho ran >> \"" + QFile::encodeName(marker) + "\"\n");
    // Closing writes out the buffered text, and Linux refuses to execute a file that is still open
    // for writing.
    script.close();
    // as a download leaves it: readable, not executable
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// A file that does not exist yet counts as 0 lines, so a test can poll before the script has
// created it.
int linesIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}

} // namespace

class TestInstallerLauncher : public QObject
{
    Q_OBJECT
private slots:
    void aDetachedStartRunsTheDownloadedFileOnce()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("launcher"));
        const QString marker = folder + QStringLiteral("/marker");
        const QString script = writeInstallerScript(folder, marker);
        QVERIFY(!script.isEmpty());
        QVERIFY(!QFileInfo(script).isExecutable());

        QCOMPARE(InstallerLauncher::instance()->startDetached(script), QString());
        QTRY_COMPARE(linesIn(marker), 1);
        // The count has reached 1 by now; the extra wait gives an unwanted second run time to
        // show.
        QTest::qWait(200);
        QCOMPARE(linesIn(marker), 1);
        // The script began without this bit, so the launcher must have set it.
        QVERIFY(QFileInfo(script).permissions() & QFileDevice::ExeOwner);
    }

    void failuresComeBackAsTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing file") << QStringLiteral("absent") << QByteArray();
        QTest::newRow("a folder") << QStringLiteral("sub") << QByteArray();
        QTest::newRow("not a program") << QStringLiteral("text") << QByteArray("\x7f\x45\x4c\x46 broken", 11);
    }
    void failuresComeBackAsTexts()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("launcher-fail"));
        const QString path = folder + QLatin1Char('/') + name;
        // The name picks the case: "sub" becomes a folder, a row with content becomes a file, and
        // "absent" is never created.
        if (name == QLatin1String("sub"))
            QVERIFY(QDir().mkpath(path));
        if (!content.isEmpty()) {
            // The block closes the file before the launcher is asked to start it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QString error = InstallerLauncher::instance()->startDetached(path);
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(path), qPrintable(error));
    }

    void theElevatedStartFailsWithAReasonAndRunsNothing()
    {
        const QString folder = TestEnvironment::freshFolder(QStringLiteral("launcher-elevated"));
        const QString marker = folder + QStringLiteral("/marker");
        const QString script = writeInstallerScript(folder, marker);
        QVERIFY(!InstallerLauncher::instance()->startElevated(script).isEmpty());
        // A process started despite the error would need a moment to write the marker, so its
        // absence is checked only after a wait.
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(marker));
    }
};

NERBO_TEST_MAIN(TestInstallerLauncher)
#include "tst_installerlauncher.moc"
