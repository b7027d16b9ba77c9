#include "platform/signals/QuitSignals.h"
#include "support/TestMain.h"

#include <QSignalSpy>

#include <csignal>
#include <memory>

namespace {

bool handledByDefault(int signal)
{
    struct sigaction current{};
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

} // namespace

// The quit signals reach the event loop as an ordinary signal of the object, one object
// per process, and the default dispositions come back after the first signal.
class TestQuitSignals : public QObject
{
    Q_OBJECT

private slots:
    void eachSignalReachesTheLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void eachSignalReachesTheLoop()
    {
        QFETCH(int, signal);
        QuitSignals quitSignals;
        QVERIFY(quitSignals.isInstalled());
        for (int handled : QuitSignals::Handled)
            QVERIFY(!handledByDefault(handled));
        QSignalSpy received(&quitSignals, &QuitSignals::sg_received);
        // Raised on this thread: the handler returns, and the process lives on.
        QCOMPARE(::raise(signal), 0);
        QVERIFY(received.isEmpty());
        QVERIFY(received.wait(5000));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toInt(), signal);
        // A second signal would end a shut-down that hangs.
        for (int handled : QuitSignals::Handled)
            QVERIFY(handledByDefault(handled));
    }

    void oneObjectAtATime()
    {
        auto first = std::make_unique<QuitSignals>();
        QVERIFY(first->isInstalled());
        QuitSignals second;
        QVERIFY(!second.isInstalled());
        first.reset();
        for (int handled : QuitSignals::Handled)
            QVERIFY(handledByDefault(handled));
        QuitSignals third;
        QVERIFY(third.isInstalled());
        QSignalSpy received(&third, &QuitSignals::sg_received);
        QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toInt(), int(SIGTERM));
    }
};

NERBO_TEST_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
