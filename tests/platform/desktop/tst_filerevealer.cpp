/*
 * Checks which of two routes a reveal request takes: a D-Bus call to a file manager, played by a
 * fake on a private bus, or the folder opener, replaced here by a lambda. A test picks the route
 * by registering the fake or leaving it off the bus, then reads the fake's recorded calls and
 * m_opened. Both records are emptied before a test runs, and the fake is unregistered after it.
 */
#include "platform/desktop/FileRevealer.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/dbus/FakeFileManager.h"
#include "support/dbus/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>

// The file manager's call on a private session bus, and the folder opener without it.
class TestFileRevealer : public QObject
{
    Q_OBJECT

    PrivateSessionBus m_bus;
    FakeFileManager m_fileManager;
    QList<QUrl> m_opened;
    bool m_openerAnswer = true;
    QString m_folder;

    QString touch(const QString &name)
    {
        const QString path = QDir(m_folder).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

private slots:
    void initTestCase()
    {
        // sessionBus() connects on its first use and keeps that connection, so the private bus has
        // to be started before it.
        QVERIFY(m_bus.start(TestEnvironment::freshFolder(QStringLiteral("bus"))));
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        FileRevealer::setOpener([this](const QUrl &folder) {
            m_opened << folder;
            return m_openerAnswer;
        });
    }
    void init()
    {
        m_folder = TestEnvironment::freshFolder(QStringLiteral("files"));
        m_opened.clear();
        m_openerAnswer = true;
        m_fileManager.calls.clear();
    }
    void cleanup() { m_fileManager.unregister(); }
    // The lambda set in initTestCase() captures this object, so it is taken out before the object
    // goes away.
    void cleanupTestCase() { FileRevealer::setOpener(nullptr); }

    void sendsTheFileUrlToTheFileManager_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Notes.txt");
        // An unescaped # would start the URL's fragment, and toLocalFile() would then lose
        // "#2.mp3" from the path.
        QTest::newRow("blanks and a hash") << QStringLiteral("Team meeting #2.mp3");
        QTest::newRow("reads like an option") << QStringLiteral("--help.txt");
        QTest::newRow("quotes and a semicolon") << QStringLiteral("a'b\";rm x.txt");
    }
    void sendsTheFileUrlToTheFileManager()
    {
        QFETCH(QString, name);
        QVERIFY(m_fileManager.registerOn(m_bus.address()));
        const QString path = touch(name);
        QVERIFY(FileRevealer::reveal(path));
        QCOMPARE(m_fileManager.calls.size(), 1);
        const QStringList uris = m_fileManager.calls.first().uris;
        QCOMPARE(uris.size(), 1);
        QVERIFY(uris.first().startsWith(QLatin1String("file:///")));
        QCOMPARE(QUrl(uris.first()).toLocalFile(), path);
        QCOMPARE(m_fileManager.calls.first().startupId, QString());
        QVERIFY(m_opened.isEmpty());
    }

    void opensTheFolderWithoutTheFileManager_data()
    {
        QTest::addColumn<bool>("openerAnswer");
        QTest::newRow("opener takes it") << true;
        QTest::newRow("opener fails too") << false;
    }
    void opensTheFolderWithoutTheFileManager()
    {
        QFETCH(bool, openerAnswer);
        m_openerAnswer = openerAnswer;
        const QString path = touch(QStringLiteral("Notes.txt"));
        LogCapture log;
        QCOMPARE(FileRevealer::reveal(path), openerAnswer);
        // The opener gets the containing folder, not the file, and gets it once, whether it then
        // succeeds or fails.
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_folder)});
        const QString failure =
            QStringLiteral("showing %1 failed: file manager: org.freedesktop.DBus.Error.ServiceUnknown; folder not opened")
                .arg(path);
        // ServiceUnknown alone is not reported: the message appears once when the opener refuses
        // too, and not at all when it takes the folder.
        QCOMPARE(log.messages().count(failure), openerAnswer ? 0 : 1);
    }

    void emptyPathShowsNothing()
    {
        // The fake is registered so that an empty call list means nothing was sent, not that
        // nobody was there to receive it.
        QVERIFY(m_fileManager.registerOn(m_bus.address()));
        QVERIFY(!FileRevealer::reveal(QString()));
        QVERIFY(m_fileManager.calls.isEmpty());
        QVERIFY(m_opened.isEmpty());
    }
};

NERBO_TEST_MAIN(TestFileRevealer)
#include "tst_filerevealer.moc"
