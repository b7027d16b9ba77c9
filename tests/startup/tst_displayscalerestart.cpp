// A display scale change across restarts: the main window's start-up check offers the
// restore dialog, which keeps the new scale or restarts with the one kept before; and the
// restart itself, which leaves the event loop with the start-up's restart code.

#include "core/settings/SettingKeys.h"
#include "core/settings/VorxSetting.h"
#include "platform/window/WindowSystem.h"
#include "startup/Startup.h"
#include "store/db/Dbmanager.h"
#include "support/ui/UiTestMain.h"
#include "ui/DisplayScaleRestoreDialog.h"
#include "ui/ProgramRestart.h"
#include "ui/main/MainView.h"

#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Long enough for a loaded sanitizer build to build and show the main window and its dialog.
constexpr int kWaitMs = 20000;

void setScaleValue(const char *key, const QString &value)
{
    VorxSetting::instance()->setSystemValue(QLatin1String(key), value);
}

QString scaleValue(const char *key)
{
    return VorxSetting::instance()->getSystemValue(QLatin1String(key));
}

} // namespace

class TestDisplayScaleRestart : public QObject
{
    Q_OBJECT

    QList<int> m_restarts;

    // A program start after a scale change to value: the main window's check and its answer.
    void startAfterChange(const QString &value, const char *answer)
    {
        setScaleValue(SettingKeys::DisplayScaleValue, value);
        setScaleValue(SettingKeys::DisplayScaleRestart, QStringLiteral("1"));
        MainView window;
        window.setScaleCheckInterval(20);
        window.load();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<DisplayScaleRestoreDialog *>(), kWaitMs);
        QPointer<DisplayScaleRestoreDialog> dialog = window.findChild<DisplayScaleRestoreDialog *>();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kWaitMs));
        QCOMPARE(scaleValue(SettingKeys::DisplayScaleRestart), QStringLiteral("0"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(answer)), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dbmanager::instance()->init());
        WindowSystem::setTrayCheckForTesting([] { return false; });
        ProgramRestart::setHandlerForTests([this](int code) { m_restarts << code; });
    }
    void cleanupTestCase()
    {
        ProgramRestart::setHandlerForTests(nullptr);
        WindowSystem::setTrayCheckForTesting({});
    }
    void init()
    {
        m_restarts.clear();
        setScaleValue(SettingKeys::DisplayScaleValue, QString());
        setScaleValue(SettingKeys::DisplayScaleValueLast, QString());
    }

    void restartCodeIsTheStartupOne() { QCOMPARE(ProgramRestart::ExitCode, Startup::RestartCode); }

    void keptThenRestored()
    {
        // 1.0 to 1.5, kept
        startAfterChange(QStringLiteral("1.5"), "submit");
        QCOMPARE(scaleValue(SettingKeys::DisplayScaleValue), QStringLiteral("1.5"));
        QCOMPARE(scaleValue(SettingKeys::DisplayScaleValueLast), QStringLiteral("1.5"));
        QTest::qWait(600);
        QCOMPARE(m_restarts, QList<int>());
        // later 2.0, restored: the next start uses 1.5
        startAfterChange(QStringLiteral("2"), "restore");
        QCOMPARE(scaleValue(SettingKeys::DisplayScaleValue), QStringLiteral("1.5"));
        QTRY_COMPARE_WITH_TIMEOUT(m_restarts, QList<int>{1001}, kWaitMs);
        // and no offer follows that restart
        QCOMPARE(scaleValue(SettingKeys::DisplayScaleRestart), QStringLiteral("0"));
    }

    void restoredWithNothingKept()
    {
        startAfterChange(QStringLiteral("2.5"), "restore");
        QCOMPARE(scaleValue(SettingKeys::DisplayScaleValue), QStringLiteral("1.0"));
        QTRY_COMPARE_WITH_TIMEOUT(m_restarts, QList<int>{1001}, kWaitMs);
    }

    // Last: leaving the event loops marks the thread as quitting.
    void restartClosesWindowsAndLeavesTheLoop()
    {
        ProgramRestart::setHandlerForTests(nullptr);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWaitMs));
        QEventLoop loop;
        QTimer::singleShot(0, &ProgramRestart::restart);
        QTimer::singleShot(kWaitMs, &loop, [&loop] { loop.exit(-7); });
        QCOMPARE(loop.exec(), 1001);
        QVERIFY(!window.isVisible());
    }
};

NERBO_UI_TEST_MAIN(TestDisplayScaleRestart)
#include "tst_displayscalerestart.moc"
