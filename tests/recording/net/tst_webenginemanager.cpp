#include "recording/net/WebEngineManager.h"

#include "ScriptedNet.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QThread>

#include <memory>

namespace {

constexpr int kGoodMs = 300;
constexpr int kBadMs = 100;
constexpr int kWaitMs = 10000;

const QStringList kLoopbackHosts{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
                                 QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.4")};

enum Rule { AnswerNone, AnswerAll, AnswerFirstOfCycle, AnswerLastOfCycle };

ScriptedEcho::Answer answerBy(Rule rule)
{
    switch (rule) {
    case AnswerAll:
        return [](int, quint32) { return true; };
    case AnswerFirstOfCycle:
        return [](int request, quint32) { return request % WebEngineManager::ProbeCount == 0; };
    case AnswerLastOfCycle:
        return [](int request, quint32) {
            return request % WebEngineManager::ProbeCount == WebEngineManager::ProbeCount - 1;
        };
    case AnswerNone:
        break;
    }
    return [](int, quint32) { return false; };
}

// The smallest gap between consecutive times; a large value when there are fewer than two.
qint64 smallestGap(const QList<qint64> &times)
{
    qint64 gap = 1 << 30;
    for (int i = 1; i < times.size(); ++i)
        gap = qMin(gap, times.at(i) - times.at(i - 1));
    return gap;
}

} // namespace

// The monitor's states and cycle loop on a scripted connection and echo.
class TestWebEngineManager : public QObject
{
    Q_OBJECT

private:
    ScriptedStatus *m_status = nullptr; // owned by m_manager
    ScriptedEcho *m_echo = nullptr;     // owned by m_manager
    std::unique_ptr<WebEngineManager> m_manager;
    QStringList m_events;

    WebEngineManager *make(const QStringList &hosts = kLoopbackHosts)
    {
        auto status = std::make_unique<ScriptedStatus>();
        auto echo = std::make_unique<ScriptedEcho>();
        m_status = status.get();
        m_echo = echo.get();
        m_manager = std::make_unique<WebEngineManager>(std::move(status), std::move(echo));
        m_manager->setHosts(hosts);
        m_manager->setIntervals(kGoodMs, kBadMs);
        m_events.clear();
        connect(m_manager.get(), &WebEngineManager::sg_netConnectState, this, [this](bool conn) {
            Q_ASSERT(QThread::currentThread() == thread());
            m_events << QStringLiteral("conn=%1").arg(conn ? 1 : 0);
        });
        connect(m_manager.get(), &WebEngineManager::sg_netFluctuate, this,
                [this](bool fluc) { m_events << QStringLiteral("fluc=%1").arg(fluc ? 1 : 0); });
        return m_manager.get();
    }

    // Waits until the status was asked count times in all.
    bool waitForCycles(int count)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_status->calls() < count && clock.elapsed() < kWaitMs)
            QTest::qWait(10);
        // Let the signals of that cycle arrive.
        QTest::qWait(30);
        return m_status->calls() >= count;
    }

    // Waits until the loop has ended (the state goes back to unknown after a stop).
    bool waitForLoopEnd()
    {
        QElapsedTimer clock;
        clock.start();
        while (m_manager->netState() != WebEngineManager::Unknown && clock.elapsed() < kWaitMs)
            QTest::qWait(10);
        QTest::qWait(30);
        return m_manager->netState() == WebEngineManager::Unknown;
    }

private slots:
    void cleanup()
    {
        if (m_echo)
            m_echo->releaseClose(); // a failed check may leave a cycle held
        m_manager.reset();
        m_status = nullptr;
        m_echo = nullptr;
    }

    void probesDecideTheState_data()
    {
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("requests"); // per cycle

        const int connected = WebEngineManager::Connected;
        const int fluctuating = WebEngineManager::Fluctuating;
        QTest::newRow("every probe answered")
            << kLoopbackHosts << int(AnswerAll) << false << "conn=1" << connected << kGoodMs << 4;
        QTest::newRow("one answer suffices, the first")
            << kLoopbackHosts << int(AnswerFirstOfCycle) << false << "conn=1" << connected << kGoodMs << 4;
        QTest::newRow("one answer suffices, the last")
            << kLoopbackHosts << int(AnswerLastOfCycle) << false << "conn=1" << connected << kGoodMs << 4;
        QTest::newRow("no probe answered")
            << kLoopbackHosts << int(AnswerNone) << false << "fluc=1" << fluctuating << kBadMs << 4;
        QTest::newRow("no host has an IPv4 address")
            << QStringList{QStringLiteral("::1")} << int(AnswerAll) << false << "fluc=1" << fluctuating << kBadMs
            << 0;
        QTest::newRow("no hosts") << QStringList{} << int(AnswerAll) << false << "fluc=1" << fluctuating << kBadMs
                                  << 0;
        QTest::newRow("echo socket refused")
            << kLoopbackHosts << int(AnswerAll) << true << "fluc=1" << fluctuating << kBadMs << 4;
    }
    void probesDecideTheState()
    {
        QFETCH(QStringList, hosts);
        QFETCH(int, rule);
        QFETCH(bool, openFails);
        QFETCH(QString, event);
        QFETCH(int, state);
        QFETCH(int, interval);
        QFETCH(int, requests);

        WebEngineManager *manager = make(hosts);
        m_echo->setAnswer(answerBy(Rule(rule)));
        m_echo->openFails = openFails;
        LogCapture log;
        manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        QTRY_COMPARE(m_events, QStringList{event});
        QCOMPARE(manager->netState(), state);
        QCOMPARE(manager->interval(), interval);
        QCOMPARE(manager->isNetConnect(), state == WebEngineManager::Connected);

        // Cycles that confirm the state are silent and keep their pace.
        QVERIFY(waitForCycles(3));
        QCOMPARE(m_events, QStringList{event});
        QCOMPARE(manager->netState(), state);
        QVERIFY(smallestGap(m_status->callTimes()) >= interval * 9 / 10);
        QCOMPARE(m_echo->requests.load() % qMax(requests, 1), 0);
        QVERIFY(m_echo->requests.load() >= 2 * requests);
        for (const QByteArray &payload : m_echo->payloads())
            QCOMPARE(payload, QByteArray(1, '\0'));
        if (openFails) {
            // A refused socket is asked for again at every cycle.
            QVERIFY(m_echo->opens.load() >= 2);
            QVERIFY(log.contains(QStringLiteral("IcmpCreateFile err=")));
            QVERIFY(log.contains(QStringLiteral("IcmpSendEcho timeout status=")));
        } else if (requests > 0) {
            QCOMPARE(m_echo->opens.load(), 1);
        }
        QVERIFY(log.contains(QStringLiteral("conntype=LAN")));
    }

    void aRealEchoToLoopbackIsAnAnswer()
    {
        auto status = std::make_unique<ScriptedStatus>();
        m_status = status.get();
        m_manager = std::make_unique<WebEngineManager>(std::move(status), std::make_unique<IcmpEcho>());
        m_manager->setHosts({QStringLiteral("127.0.0.1")});
        m_manager->setIntervals(kGoodMs, kBadMs);
        LogCapture log;
        m_manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        QVERIFY2(!log.contains(QStringLiteral("IcmpCreateFile err=")), "no ICMP socket opens for this user");
        QTRY_COMPARE(m_manager->netState(), int(WebEngineManager::Connected));
        QVERIFY(log.contains(QStringLiteral("IPv4 addr=127.0.0.1")));
        QVERIFY(log.contains(QStringLiteral("ping=127.0.0.1")));
        QVERIFY(log.contains(QStringLiteral("datasize=1 ttl=")));
        QCOMPARE(m_manager->interval(), kGoodMs);
    }

    void downAtTheFirstCycleSignalsOnce()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerAll));
        m_status->connected = false;
        manager->startNetCheck();
        QVERIFY(waitForCycles(4));
        QCOMPARE(m_events, QStringList{QStringLiteral("conn=0")});
        QCOMPARE(manager->netState(), int(WebEngineManager::Down));
        QCOMPARE(manager->interval(), kBadMs);
        QVERIFY(!manager->isNetConnect());
        QCOMPARE(m_echo->requests.load(), 0);
    }

    void theNetworkComesBackWithoutProbing()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerAll));
        m_status->connected = false;
        manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        QTRY_COMPARE(m_events, QStringList{QStringLiteral("conn=0")});

        m_status->connected = true;
        const int before = m_status->calls();
        QVERIFY(waitForCycles(before + 1));
        QTRY_COMPARE(m_events, (QStringList{QStringLiteral("conn=0"), QStringLiteral("conn=1")}));
        QCOMPARE(m_echo->requests.load(), 0);
        QVERIFY(manager->isNetConnect());
        // Probing starts with the next cycle, at the pace of a bad network.
        QCOMPARE(manager->interval(), kBadMs);
        QVERIFY(waitForCycles(before + 2));
        QCOMPARE(m_echo->requests.load(), WebEngineManager::ProbeCount);
        QCOMPARE(m_events.size(), 2);
        QCOMPARE(manager->interval(), kGoodMs);
    }

    void failedProbesFluctuateUntilAnAnswer()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerNone));
        manager->startNetCheck();
        QVERIFY(waitForCycles(4));
        QCOMPARE(m_events, QStringList{QStringLiteral("fluc=1")});
        QVERIFY(smallestGap(m_status->callTimes()) >= kBadMs * 9 / 10);
        QCOMPARE(manager->interval(), kBadMs);
        QVERIFY(!manager->isNetConnect());

        m_echo->setAnswer(answerBy(AnswerLastOfCycle));
        QTRY_COMPARE_WITH_TIMEOUT(m_events, (QStringList{QStringLiteral("fluc=1"), QStringLiteral("conn=1")}),
                                  kWaitMs);
        QCOMPARE(manager->interval(), kGoodMs);
        // and a loss after that goes straight to down
        m_status->connected = false;
        QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), 3, kWaitMs);
        QCOMPARE(m_events.last(), QStringLiteral("conn=0"));
    }

    void stoppingEndsTheLoop()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerAll));
        manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        QTRY_COMPARE(manager->netState(), int(WebEngineManager::Connected));
        manager->stoptNetCheck();
        QVERIFY(waitForLoopEnd());
        QVERIFY(!m_echo->isOpen());
        QCOMPARE(m_echo->closes.load(), 1);
        const int calls = m_status->calls();
        QTest::qWait(3 * kGoodMs);
        QCOMPARE(m_status->calls(), calls);
        QVERIFY(!manager->isNetConnect());

        // a later start runs a new loop from the unknown state
        manager->startNetCheck();
        QVERIFY(waitForCycles(calls + 2));
        QCOMPARE(manager->netState(), int(WebEngineManager::Connected));
        QCOMPARE(m_events, (QStringList{QStringLiteral("conn=1"), QStringLiteral("conn=1")}));
    }

    void stopThenStartKeepsOneLoop()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerAll));
        manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        manager->stoptNetCheck();
        manager->startNetCheck();
        manager->startNetCheck();
        QVERIFY(waitForCycles(6));
        QVERIFY2(smallestGap(m_status->callTimes()) >= kGoodMs * 9 / 10,
                 qPrintable(QString::number(smallestGap(m_status->callTimes()))));
        QCOMPARE(m_events, QStringList{QStringLiteral("conn=1")});
        QCOMPARE(m_echo->closes.load(), 0);
    }

    void aStartAsTheLastCycleEndsKeepsALoop()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerAll));
        manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        QTRY_COMPARE(manager->netState(), int(WebEngineManager::Connected));

        // The next cycle finds the monitor stopped and is held while it closes the echo
        // socket: the start comes after it decided to end, before it has ended.
        m_echo->holdNextClose();
        manager->stoptNetCheck();
        QTRY_VERIFY_WITH_TIMEOUT(m_echo->closeEntered.available() > 0, kWaitMs);
        const int calls = m_status->calls();
        manager->startNetCheck();
        m_echo->releaseClose();

        QVERIFY(waitForCycles(calls + 4));
        QCOMPARE(manager->netState(), int(WebEngineManager::Connected));
        const QList<qint64> times = m_status->callTimes().mid(calls);
        QVERIFY2(smallestGap(times) >= kGoodMs * 9 / 10, qPrintable(QString::number(smallestGap(times))));
    }

    void aStopDuringAnEchoSkipsTheRestAndJudgesNothing()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerNone));
        m_echo->setOnSend([manager] { manager->stoptNetCheck(); });
        manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        QVERIFY(waitForLoopEnd());
        QCOMPARE(m_echo->requests.load(), 1);
        QCOMPARE(m_events, QStringList{});
        QVERIFY(!m_echo->isOpen());
    }

    void destructionWaitsForARunningCycle()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerAll));
        QSemaphore inEcho;
        m_echo->setOnSend([&inEcho] {
            inEcho.release();
            QThread::msleep(200);
        });
        manager->startNetCheck();
        QVERIFY(inEcho.tryAcquire(1, kWaitMs));
        manager->release();
        m_manager.reset();
        m_echo = nullptr;
        m_status = nullptr;
        // the cycle's queued signals and timers went with the manager
        QTest::qWait(2 * kGoodMs);
        QCOMPARE(m_events, QStringList{});
    }
};

NERBO_TEST_MAIN(TestWebEngineManager)
#include "tst_webenginemanager.moc"
