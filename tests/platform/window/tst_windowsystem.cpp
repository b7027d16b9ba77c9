#include "support/TestMain.h"
#include "platform/window/WindowSystem.h"

#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

// Bringing a window to the front and the tray check.
class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void edgeBandsAreFourPixelsWide_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<int>("hit"); // 0 none, 1 left, 2 right
        QTest::newRow("first column") << 100 << 100 << 500 << true << 1;
        QTest::newRow("last left band column") << 103 << 100 << 500 << true << 1;
        QTest::newRow("just inside the left band") << 104 << 100 << 500 << true << 0;
        QTest::newRow("middle") << 300 << 100 << 500 << true << 0;
        QTest::newRow("first right band column") << 496 << 100 << 500 << true << 2;
        QTest::newRow("last column") << 499 << 100 << 500 << true << 2;
        QTest::newRow("just before the right band") << 495 << 100 << 500 << true << 0;
        QTest::newRow("outside on the left") << 99 << 100 << 500 << true << 0;
        QTest::newRow("outside on the right") << 500 << 100 << 500 << true << 0;
        QTest::newRow("negative screen origin") << -1200 << -1200 << -800 << true << 1;
        QTest::newRow("fixed width") << 100 << 100 << 500 << false << 0;
        QTest::newRow("fixed width, right band") << 499 << 100 << 500 << false << 0;
        QTest::newRow("narrow window prefers the left band") << 102 << 100 << 106 << true << 1;
    }
    void edgeBandsAreFourPixelsWide()
    {
        QFETCH(int, x);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(bool, resizable);
        QFETCH(int, hit);
        QCOMPARE(int(WindowSystem::edgeHitTest(x, left, right, resizable)), hit);
    }

    void anEdgeResizeNeedsAnEdgeAndAWindow()
    {
        QWidget window;
        QVERIFY(!WindowSystem::startEdgeResize(nullptr, WindowSystem::EdgeHit::Left));
        QVERIFY(!WindowSystem::startEdgeResize(&window, WindowSystem::EdgeHit::Left)); // never shown
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!WindowSystem::startEdgeResize(&window, WindowSystem::EdgeHit::None));
        // offscreen has no interactive resize: refused, never reported as started
        QCOMPARE(WindowSystem::startEdgeResize(&window, WindowSystem::EdgeHit::Right),
                 window.windowHandle()->startSystemResize(Qt::RightEdge));
    }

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
        WindowSystem::setTrayCheckForTesting([real] { return !real; });
        QCOMPARE(WindowSystem::isSystemTrayAvailable(), !real);
        WindowSystem::setTrayCheckForTesting({});
        QCOMPARE(WindowSystem::isSystemTrayAvailable(), real);
    }
};

NERBO_TEST_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
