/*
 * Checks that asking for the foreground through a child widget activates the window it sits in,
 * that a null or never shown widget is turned down without being shown, and that the tray check
 * can be swapped for a function of the test and put back.
 */
#include "support/TestMain.h"
#include "platform/window/WindowSystem.h"

#include <QSystemTrayIcon>
#include <QWidget>

// Bringing a window to the front and the tray check.
class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void foregroundRaisesAndActivatesTheTopLevelWindow()
    {
        QWidget first;
        QWidget second;
        auto *inner = new QWidget(&first);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowActive(&second));
        QVERIFY(WindowSystem::setForegroundWindow(inner));
        QTRY_COMPARE(QApplication::activeWindow(), &first);
    }

    void foregroundNeedsAShownWindow()
    {
        QVERIFY(!WindowSystem::setForegroundWindow(nullptr));
        QWidget hidden;
        QVERIFY(!WindowSystem::setForegroundWindow(&hidden));
        QVERIFY(!hidden.isVisible());
    }

    void trayCheckCanBeReplaced()
    {
        const bool real = QSystemTrayIcon::isSystemTrayAvailable();
        QCOMPARE(WindowSystem::isSystemTrayAvailable(), real);
        // The replacement gives the opposite of the system's answer, so the comparison proves that
        // it was asked, on a desktop with a tray or without.
        WindowSystem::setTrayCheckForTesting([real] { return !real; });
        QCOMPARE(WindowSystem::isSystemTrayAvailable(), !real);
        WindowSystem::setTrayCheckForTesting({});
        QCOMPARE(WindowSystem::isSystemTrayAvailable(), real);
    }
};

NERBO_TEST_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
