/*
 * Checks which state, interval and signals the network monitor draws from its connection status
 * and its echo or handshake probes, and how its loop starts, stops and ends. Most tests call make,
 * which builds the manager on scripted parts, then set the rules, call startNetCheck and count
 * cycles by the questions put to the status. Signals are gathered in m_events and compared as a
 * whole list, so a repeated signal fails as surely as a lacking one. A few tests use real sockets
 * on loopback.
 */
#include "recording/net/WebEngineManager.h"

#include "ScriptedNet.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/net/LoopbackPorts.h"
#include "support/net/RefusedEcho.h"

#include <QTcpServer>
#include <QThread>

#include <cerrno>
#include <memory>

namespace {

// The pauses between cycles on a good and on a bad network. They lie far enough apart for the
// measured gaps to tell them: cycles 100 ms apart cannot meet the 270 ms asked of the good pace.
constexpr int kGoodMs = 300;
constexpr int kBadMs = 100;
constexpr int kWaitMs = 10000;

// Four addresses, for the four echo requests a cycle that probesDecideTheState expects.
const QStringList kLoopbackHosts{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
                                 QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.4")};

enum Rule { AnswerNone, AnswerAll, AnswerFirstOfCycle, AnswerLastOfCycle };

// The request number runs on over the life of the echo, so its remainder by ProbeCount gives the
// place within a cycle. With four probes a cycle, requests 0, 4 and 8 come first and 3, 7 and 11
// last. This holds as long as every cycle sends all its probes.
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

// How the scripted handshakes answer.
enum HandshakeRule { ResetAll, LoseAll, NotSentAll, NotSentOddLoseEven, NotSentButLast };

// A refused handshake is an answer just like an accepted one, because the host replied. TimedOut
// and Unreachable are losses, and NotRun means that the probe never went out and says nothing
// about the network.
ScriptedHandshake::Rule handshakeBy(HandshakeRule rule)
{
    switch (rule) {
    case ResetAll:
        return [](int) { return HandshakeProbe::Refused; };
    case LoseAll:
        return [](int) { return HandshakeProbe::TimedOut; };
    case NotSentOddLoseEven:
        // Of the probes 0 to 3, numbers 0 and 2 are lost and numbers 1 and 3 are not sent.
        return [](int probe) { return probe % 2 ? HandshakeProbe::NotRun : HandshakeProbe::Unreachable; };
    case NotSentButLast:
        return [](int probe) {
            return probe % WebEngineManager::ProbeCount == WebEngineManager::ProbeCount - 1 ? HandshakeProbe::Accepted
                                                                                            : HandshakeProbe::NotRun;
        };
    case NotSentAll:
        break;
    }
    return [](int) { return HandshakeProbe::NotRun; };
}

// The lines of the log that contain that text.
int linesWith(const LogCapture &log, const QString &text)
{
    int lines = 0;
    // Lines are counted, not occurrences: one with the text twice adds 1.
    for (const QString &message : log.messages())
        lines += message.contains(text) ? 1 : 0;
    return lines;
}

// Where the system refuses this user an echo socket, as the monitor finds it: the reason,
// else empty.
QString echoRefusal()
{
    IcmpEcho echo;
    int error = 0;
    // An open that fails for another cause also gives the empty string, so a test is not skipped
    // for it but goes on and shows the failure.
    if (echo.open(&error) || !IcmpEcho::isRefusal(error))
        return QString();
    return QStringLiteral("the system refuses this user an echo socket (%1)").arg(qt_error_string(error));
}

// The smallest gap between consecutive times; a large value when there are fewer than two.
qint64 smallestGap(const QList<qint64> &times)
{
    // 1 << 30 ms is more than twelve days, so a list with fewer than two times meets any minimum a
    // test sets. Times of 0, 310 and 415 give 105.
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
    // m_status and m_echo point into parts that die with this object, so whoever resets it must
    // clear them too.
    std::unique_ptr<WebEngineManager> m_manager;
    // The signals in the order of their arrival, as conn=0, conn=1, fluc=0 or fluc=1.
    QStringList m_events;

    // With the real handshake probe of that port, or a scripted one.
    WebEngineManager *make(const QStringList &hosts = kLoopbackHosts,
                           std::unique_ptr<HandshakeProbe> handshake = std::make_unique<HandshakeProbe>())
    {
        auto status = std::make_unique<ScriptedStatus>();
        auto echo = std::make_unique<ScriptedEcho>();
        // The plain pointers are taken before the moves below hand the parts to the manager and
        // leave these two empty.
        m_status = status.get();
        m_echo = echo.get();
        m_manager = std::make_unique<WebEngineManager>(std::move(status), std::move(echo), std::move(handshake));
        m_manager->setHosts(hosts);
        m_manager->setIntervals(kGoodMs, kBadMs);
        m_events.clear();
        // The cycles run on another thread. With this as the context the signals are queued to the
        // test's thread, so m_events needs no lock, but an event shows up only after the event
        // loop has run, as in qWait or QTRY_COMPARE.
        connect(m_manager.get(), &WebEngineManager::sg_netConnectState, this, [this](bool conn) {
            Q_ASSERT(QThread::currentThread() == thread());
            m_events << QStringLiteral("conn=%1").arg(conn ? 1 : 0);
        });
        connect(m_manager.get(), &WebEngineManager::sg_netFluctuate, this,
                [this](bool fluc) { m_events << QStringLiteral("fluc=%1").arg(fluc ? 1 : 0); });
        return m_manager.get();
    }

    // With the real echo, as the program builds the monitor, aimed at loopback.
    void makeLoopbackMonitor()
    {
        // No handshake is passed, so the manager uses its own. No signals are connected and m_echo
        // stays null: tests on this monitor look at its state and the log.
        auto status = std::make_unique<ScriptedStatus>();
        m_status = status.get();
        m_manager = std::make_unique<WebEngineManager>(std::move(status), std::make_unique<IcmpEcho>());
        m_manager->setHosts({QStringLiteral("127.0.0.1")});
        m_manager->setIntervals(kGoodMs, kBadMs);
    }

    // Waits until the status was asked count times in all.
    bool waitForCycles(int count)
    {
        // count is a total since the status was created, not a number of further cycles: for two
        // more, pass calls() + 2. The status is asked before the probes, so the cycle counted last
        // may still be at work when the count is reached.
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
        // Unknown is also the state before the first verdict, so a loop that has judged nothing
        // yet passes here at once.
        while (m_manager->netState() != WebEngineManager::Unknown && clock.elapsed() < kWaitMs)
            QTest::qWait(10);
        QTest::qWait(30);
        return m_manager->netState() == WebEngineManager::Unknown;
    }

private slots:
    void cleanup()
    {
        // The manager's destructor waits for a running cycle, so one still held inside close would
        // block the reset below. The pointer is null after a test with the real echo or one that
        // destroyed the manager itself.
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
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("requests"); // per cycle

        const int connected = WebEngineManager::Connected;
        const int fluctuating = WebEngineManager::Fluctuating;
        QTest::newRow("every probe answered")
            << kLoopbackHosts << int(AnswerAll) << "conn=1" << connected << kGoodMs << 4;
        // One answer in four probes makes the network connected, whether it comes first or last in
        // the cycle.
        QTest::newRow("one answer suffices, the first")
            << kLoopbackHosts << int(AnswerFirstOfCycle) << "conn=1" << connected << kGoodMs << 4;
        QTest::newRow("one answer suffices, the last")
            << kLoopbackHosts << int(AnswerLastOfCycle) << "conn=1" << connected << kGoodMs << 4;
        QTest::newRow("no probe answered")
            << kLoopbackHosts << int(AnswerNone) << "fluc=1" << fluctuating << kBadMs << 4;
        // An IPv6 address alone leaves nothing to probe, and neither does an empty list. As the
        // connection itself is up, this counts as fluctuating and not as down.
        QTest::newRow("no host has an IPv4 address")
            << QStringList{QStringLiteral("::1")} << int(AnswerAll) << "fluc=1" << fluctuating << kBadMs << 0;
        QTest::newRow("no hosts") << QStringList{} << int(AnswerAll) << "fluc=1" << fluctuating << kBadMs << 0;
    }
    void probesDecideTheState()
    {
        QFETCH(QStringList, hosts);
        QFETCH(int, rule);
        QFETCH(QString, event);
        QFETCH(int, state);
        QFETCH(int, interval);
        QFETCH(int, requests);

        WebEngineManager *manager = make(hosts);
        m_echo->setAnswer(answerBy(Rule(rule)));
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
        // Nine tenths leave room for a timer that fires a little early: at least 270 ms for the
        // good pace and 90 ms for the bad one.
        QVERIFY(smallestGap(m_status->callTimes()) >= interval * 9 / 10);
        // Cycles send all their probes or none, so the total is a multiple of four. qMax keeps the
        // divisor from being 0 in the rows without requests.
        QCOMPARE(m_echo->requests.load() % qMax(requests, 1), 0);
        // Three cycles have begun, but the third may not have finished, so two full ones are asked
        // for.
        QVERIFY(m_echo->requests.load() >= 2 * requests);
        for (const QByteArray &payload : m_echo->payloads())
            QCOMPARE(payload, QByteArray(1, '\0'));
        // The socket stays open from one cycle to the next.
        if (requests > 0)
            QCOMPARE(m_echo->opens.load(), 1);
        QVERIFY(log.contains(QStringLiteral("conntype=LAN")));
        QCOMPARE(manager->probe(), WebEngineManager::Probe::Echo);
        // The kind of probe is logged when it is chosen, not at every cycle.
        QCOMPARE(linesWith(log, QStringLiteral("network probe: ICMP echo")), 1);
    }

    void anEchoRefusedToThisUserIsReplacedByHandshakes_data()
    {
        QTest::addColumn<int>("openError");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("probeLine");

        const int connected = WebEngineManager::Connected;
        const int fluctuating = WebEngineManager::Fluctuating;
        // EACCES and EPERM both mean that this user may not have the socket, and both lead to
        // handshakes. A closed port then proves the host reachable just as a listener does; only
        // silence is a loss.
        QTest::newRow("the datagram socket refused last, the port closed")
            << int(EACCES) << "closed" << "conn=1" << connected << kGoodMs << "handshake delay=";
        QTest::newRow("the raw socket refused last, a listener")
            << int(EPERM) << "listener" << "conn=1" << connected << kGoodMs << "handshake delay=";
        QTest::newRow("refused, the host a black hole")
            << int(EACCES) << "black hole" << "fluc=1" << fluctuating << kBadMs << "handshake timeout port=";
    }
    void anEchoRefusedToThisUserIsReplacedByHandshakes()
    {
        QFETCH(int, openError);
        QFETCH(QString, host);
        QFETCH(QString, event);
        QFETCH(int, state);
        QFETCH(int, interval);
        QFETCH(QString, probeLine);

        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        LoopbackPorts::Closed closed;
        LoopbackPorts::BlackHole blackHole;
        const quint16 port = host == QLatin1String("listener") ? listener.serverPort()
                             : host == QLatin1String("closed") ? closed.port()
                                                               : blackHole.port();
        QVERIFY(port != 0);
        // The ports are 127.0.0.1's alone.
        WebEngineManager *manager = make({QStringLiteral("127.0.0.1")}, std::make_unique<HandshakeProbe>(port));
        // In the black hole row a probe ends only by its timeout, so a short one keeps the cycles
        // quick.
        manager->setEchoTimeout(200);
        // The echo would answer everything if it were asked, so a fluctuation in the black hole
        // row can only come from the handshakes.
        m_echo->setAnswer(answerBy(AnswerAll));
        m_echo->openError = openError;
        LogCapture log;
        manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_events, QStringList{event}, kWaitMs);
        QCOMPARE(manager->netState(), state);
        QCOMPARE(manager->interval(), interval);
        QCOMPARE(manager->isNetConnect(), state == WebEngineManager::Connected);

        QVERIFY(waitForCycles(3));
        QCOMPARE(m_events, QStringList{event});
        QCOMPARE(manager->probe(), WebEngineManager::Probe::Handshake);
        QCOMPARE(m_echo->requests.load(), 0);
        // The refusal is asked once a loop, and said once.
        QCOMPARE(m_echo->opens.load(), 1);
        // A single host still gets ProbeCount probes in a cycle, so two finished cycles leave at
        // least twice that many lines.
        QVERIFY(linesWith(log, probeLine) >= 2 * WebEngineManager::ProbeCount);
        const QString chosen = QStringLiteral("network probe: TCP handshake with port %1").arg(port);
        QCOMPARE(linesWith(log, chosen), 1);
        QCOMPARE(linesWith(log, QStringLiteral("IcmpCreateFile err=%1").arg(openError)), 1);

        // A later loop asks again and, refused alike, says nothing new.
        manager->stoptNetCheck();
        QVERIFY(waitForLoopEnd());
        QCOMPARE(manager->probe(), WebEngineManager::Probe::None);
        // The status keeps counting across loops, so calls + 2 below means two cycles of the new
        // loop.
        const int calls = m_status->calls();
        manager->startNetCheck();
        QVERIFY(waitForCycles(calls + 2));
        QCOMPARE(m_echo->opens.load(), 2);
        QCOMPARE(manager->netState(), state);
        QCOMPARE(linesWith(log, chosen), 1);
        QCOMPARE(linesWith(log, QStringLiteral("IcmpCreateFile err=")), 1);
    }

    void probesThatCannotBeSentJudgeNothing_data()
    {
        QTest::addColumn<int>("before"); // HandshakeRule of the first cycles
        QTest::addColumn<int>("after");  // and of the rest
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("state");

        const QStringList none;
        const QStringList conn{QStringLiteral("conn=1")};
        const QStringList fluc{QStringLiteral("fluc=1")};
        // A cycle in which no probe could be sent gives no verdict: the state stays what it was,
        // be it Unknown, Connected or Fluctuating, and no signal goes out.
        QTest::newRow("none sent from the start") << int(NotSentAll) << int(NotSentAll) << none << int(WebEngineManager::Unknown);
        QTest::newRow("none sent after answers") << int(ResetAll) << int(NotSentAll) << conn << int(WebEngineManager::Connected);
        QTest::newRow("none sent after losses") << int(LoseAll) << int(NotSentAll) << fluc << int(WebEngineManager::Fluctuating);
        // Probes that were not sent are left out, and the others decide: two sent and both lost is
        // a fluctuation, while one sent and answered is a connection.
        QTest::newRow("half not sent, the rest lost")
            << int(NotSentOddLoseEven) << int(NotSentOddLoseEven) << fluc << int(WebEngineManager::Fluctuating);
        QTest::newRow("one of four sent, answered")
            << int(NotSentButLast) << int(NotSentButLast) << conn << int(WebEngineManager::Connected);
    }
    void probesThatCannotBeSentJudgeNothing()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QStringList, events);
        QFETCH(int, state);

        auto scripted = std::make_unique<ScriptedHandshake>(handshakeBy(HandshakeRule(before)));
        ScriptedHandshake *handshake = scripted.get();
        WebEngineManager *manager = make(kLoopbackHosts, std::move(scripted));
        // The refusal makes the monitor turn to the handshakes, which are what the rows script.
        m_echo->openError = EACCES;
        LogCapture log;
        manager->startNetCheck();
        QVERIFY(waitForCycles(3));
        // The change may fall in the middle of a cycle, so three more are awaited to get whole
        // ones under the new rule.
        handshake->setRule(handshakeBy(HandshakeRule(after)));
        const int calls = m_status->calls();
        QVERIFY(waitForCycles(calls + 3));
        QCOMPARE(m_events, events);
        QCOMPARE(manager->netState(), state);
        // At least six cycles have begun, and all but the last are sure to have finished.
        QVERIFY(handshake->probes.load() >= 5 * WebEngineManager::ProbeCount);
        if (after == NotSentAll || after == NotSentOddLoseEven)
            QVERIFY(log.contains(QStringLiteral("handshake to 127.0.0.")));
    }

    void anEchoSocketNotOpenedForAnotherCauseJudgesNothing()
    {
        auto scripted = std::make_unique<ScriptedHandshake>(handshakeBy(LoseAll));
        ScriptedHandshake *handshake = scripted.get();
        WebEngineManager *manager = make(kLoopbackHosts, std::move(scripted));
        // Either kind of probe would lose everything and bring fluc=1, so the empty event list
        // below shows that no verdict was drawn from one.
        m_echo->setAnswer(answerBy(AnswerNone));
        // EMFILE means that the process has run out of file descriptors. That can pass and is no
        // refusal to the user, so the monitor does not settle for handshakes but tries the echo
        // again.
        m_echo->openError = EMFILE;
        LogCapture log;
        manager->startNetCheck();
        QVERIFY(waitForCycles(4));
        QCOMPARE(m_events, QStringList{});
        QCOMPARE(manager->netState(), int(WebEngineManager::Unknown));
        QCOMPARE(manager->probe(), WebEngineManager::Probe::None);
        // Asked again at every cycle; neither echoes nor handshakes meanwhile.
        QVERIFY(m_echo->opens.load() >= 3);
        QCOMPARE(m_echo->requests.load(), 0);
        QCOMPARE(handshake->probes.load(), 0);
        QVERIFY(linesWith(log, QStringLiteral("IcmpCreateFile err=%1").arg(EMFILE)) >= 3);
        QVERIFY(!log.contains(QStringLiteral("network probe:")));

        // Once it opens, the echoes judge.
        m_echo->openError = 0;
        // The unanswered echoes now give the verdict, although the loop was never restarted.
        QTRY_COMPARE_WITH_TIMEOUT(m_events, QStringList{QStringLiteral("fluc=1")}, kWaitMs);
        QCOMPARE(manager->probe(), WebEngineManager::Probe::Echo);
        QCOMPARE(handshake->probes.load(), 0);
    }

    void theMonitorAsBuiltAnswersOnLoopbackForAnyUser()
    {
        // The echo where this user gets a socket, else the handshake with its usual port:
        // loopback answers either.
        const bool refused = !echoRefusal().isEmpty();
        makeLoopbackMonitor();
        LogCapture log;
        m_manager->startNetCheck();
        QVERIFY(waitForCycles(2));
        QTRY_COMPARE(m_manager->netState(), int(WebEngineManager::Connected));
        QCOMPARE(m_manager->probe(), refused ? WebEngineManager::Probe::Handshake : WebEngineManager::Probe::Echo);
        QCOMPARE(linesWith(log, QStringLiteral("network probe: ")), 1);
        QCOMPARE(log.contains(QStringLiteral("network probe: TCP handshake with port %1").arg(HandshakeProbe::DefaultPort)),
                 refused);
        QCOMPARE(log.contains(QStringLiteral("network probe: ICMP echo")), !refused);
        QVERIFY(log.contains(refused ? QStringLiteral("handshake delay=") : QStringLiteral("datasize=1 ttl=")));
    }

    void aRealEchoToLoopbackIsAnAnswer()
    {
        const QString refusal = echoRefusal();
        // Without the right to an echo socket there is nothing to check here, so the test is
        // skipped and gives the system's reason.
        if (!refusal.isEmpty())
            QSKIP(qPrintable(refusal));
        makeLoopbackMonitor();
        LogCapture log;
        m_manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        QVERIFY(!log.contains(QStringLiteral("IcmpCreateFile err=")));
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
        // The echoes would all answer, but a connection that is down decides alone, and no probe
        // is sent.
        m_status->connected = false;
        manager->startNetCheck();
        QVERIFY(waitForCycles(4));
        // Four cycles find the network down, and only the first of them is news.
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
        // Taken after connected is set, so the next question counted is sure to see the new state.
        // Taken before, it might belong to a cycle that still read the old one.
        const int before = m_status->calls();
        QVERIFY(waitForCycles(before + 1));
        QTRY_COMPARE(m_events, (QStringList{QStringLiteral("conn=0"), QStringLiteral("conn=1")}));
        QCOMPARE(m_echo->requests.load(), 0);
        QVERIFY(manager->isNetConnect());
        // Probing starts with the next cycle, at the pace of a bad network.
        QCOMPARE(manager->interval(), kBadMs);
        QVERIFY(waitForCycles(before + 2));
        QCOMPARE(m_echo->requests.load(), WebEngineManager::ProbeCount);
        // The first cycle with probes confirms what was already announced, so there is no third
        // event; only the interval changes, from 100 to 300 ms.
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

        // The answer comes with the last probe of a cycle, so the new rule works even if it is set
        // while a cycle is under way.
        m_echo->setAnswer(answerBy(AnswerLastOfCycle));
        // The end of a fluctuation is announced as conn=1; no fluc=0 comes before it.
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
        // The loop notices the stop at its next cycle, which may be a whole interval away, and
        // closes the echo on its way out.
        manager->stoptNetCheck();
        QVERIFY(waitForLoopEnd());
        QVERIFY(!m_echo->isOpen());
        QCOMPARE(m_echo->closes.load(), 1);
        const int calls = m_status->calls();
        // A loop still running would have asked the status about three times in this span.
        QTest::qWait(3 * kGoodMs);
        QCOMPARE(m_status->calls(), calls);
        QVERIFY(!manager->isNetConnect());

        // a later start runs a new loop from the unknown state
        manager->startNetCheck();
        QVERIFY(waitForCycles(calls + 2));
        QCOMPARE(manager->netState(), int(WebEngineManager::Connected));
        // The second conn=1 is right: the new loop starts from Unknown, so being connected is news
        // again.
        QCOMPARE(m_events, (QStringList{QStringLiteral("conn=1"), QStringLiteral("conn=1")}));
    }

    void stopThenStartKeepsOneLoop()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerAll));
        manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        // Stop and start follow each other before the next cycle is due, so the running loop never
        // sees the stop and goes on. A second loop would show as gaps below 270 ms, and an ended
        // one as a close of the echo.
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
        // While the loop is held in close it asks the status nothing, so this count marks where
        // the new loop's questions begin. The gaps are measured from there on, because the pause
        // between the two loops need not be a full interval.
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
        // The hook runs on the cycle's own thread inside the first echo, so the stop always lands
        // in the middle of a cycle.
        m_echo->setOnSend([manager] { manager->stoptNetCheck(); });
        manager->startNetCheck();
        QVERIFY(waitForCycles(1));
        QVERIFY(waitForLoopEnd());
        // The other three probes of the cycle are dropped. Had the one lost echo been judged, the
        // event list would hold fluc=1.
        QCOMPARE(m_echo->requests.load(), 1);
        QCOMPARE(m_events, QStringList{});
        QVERIFY(!m_echo->isOpen());
    }

    void destructionWaitsForARunningCycle()
    {
        WebEngineManager *manager = make();
        m_echo->setAnswer(answerBy(AnswerAll));
        // The hook refers to this local from the cycle's thread. That works because the manager is
        // destroyed, and its cycle waited for, before the test returns.
        QSemaphore inEcho;
        // The semaphore tells the test that the cycle is inside an echo, and the sleep keeps it
        // there for 200 ms, so the destructor meets a cycle at work.
        m_echo->setOnSend([&inEcho] {
            inEcho.release();
            QThread::msleep(200);
        });
        manager->startNetCheck();
        QVERIFY(inEcho.tryAcquire(1, kWaitMs));
        manager->release();
        m_manager.reset();
        // Both objects went with the manager, and cleanup would otherwise call releaseClose on a
        // dead echo.
        m_echo = nullptr;
        m_status = nullptr;
        // the cycle's queued signals and timers went with the manager
        QTest::qWait(2 * kGoodMs);
        QCOMPARE(m_events, QStringList{});
    }
};

NERBO_TEST_MAIN(TestWebEngineManager)
#include "tst_webenginemanager.moc"
