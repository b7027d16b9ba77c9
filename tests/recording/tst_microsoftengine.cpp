#include "recording/engine/MicrosoftEngine.h"

#include "support/LogCapture.h"
#include "support/MissedTicks.h"
#include "support/TestMain.h"
#include "support/ToastRecorder.h"
#include "support/speech/TestSpeechService.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

const QString kKey = QStringLiteral("engine-subscription-secret-5150");

// 16 kHz 16-bit mono tone, in the 640-byte blocks the dongle delivers.
void pushTone(MicrosoftEngine &engine, int bytes)
{
    for (int sent = 0; sent < bytes; sent += 640) {
        QByteArray block(640, '\0');
        auto *samples = reinterpret_cast<qint16 *>(block.data());
        for (int i = 0; i < 320; ++i)
            samples[i] = static_cast<qint16>(3000 * std::sin((sent / 2 + i) * 2 * 3.14159265 * 440 / 16000));
        engine.sendBinaryMsg(block);
    }
}

// What the owner of an engine receives, as readable lines.
class Owner : public QObject
{
public:
    explicit Owner(MicrosoftEngine *engine)
    {
        connect(engine, &MicrosoftEngine::setSessionId, this, [this](const QString &id) { lines << "session " + id; });
        connect(engine, &MicrosoftEngine::engineConnect, this, [this] { lines << QStringLiteral("connect"); });
        connect(engine, &MicrosoftEngine::sg_engineDisconnect, this, [this] { lines << QStringLiteral("disconnect"); });
        connect(engine, QOverload<QString, quint64, quint64, bool, QString, QString>::of(&MicrosoftEngine::recvMsg), this,
                [this](const QString &text, quint64, quint64, bool islast) {
                    lines << QStringLiteral("%1 %2").arg(islast ? "final" : "interim", text);
                });
    }
    int count(const QString &prefix) const { return lines.filter(QRegularExpression("^" + prefix)).size(); }
    QStringList lines;
};

} // namespace

class TestMicrosoftEngine : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestSpeechService> m_service;
    std::unique_ptr<LogCapture> m_log;

    std::unique_ptr<MicrosoftEngine> engine(const QString &path, const QString &key = kKey,
                                            const QString &languages = QStringLiteral("en-US"))
    {
        return std::make_unique<MicrosoftEngine>(languages, m_service->url(path), key);
    }

    // The delays the engine announced for its reconnections so far, in ms, in order.
    QList<int> plannedDelays() const
    {
        static const QRegularExpression line(QStringLiteral("reconnect=\\d+ in (\\d+) ms"));
        QList<int> out;
        for (const QString &message : m_log->messages()) {
            const QRegularExpressionMatch match = line.match(message);
            if (match.hasMatch())
                out << match.captured(1).toInt();
        }
        return out;
    }

    static QTimer *reconnectTimer(const MicrosoftEngine &engine)
    {
        return engine.findChild<QTimer *>(QStringLiteral("reconnectTimer"));
    }

private slots:
    void init()
    {
        m_log.reset(new LogCapture);
        m_service.reset(new TestSpeechService);
        QVERIFY(m_service->start());
        m_service->setKey(kKey);
    }
    void cleanup()
    {
        // Neither the subscription key nor the region ever reaches a log line.
        const QStringList leaks = m_log->messages().filter(QRegularExpression(
            QRegularExpression::escape(kKey) + '|' + QRegularExpression::escape(m_service->url(QStringLiteral("mic")))));
        // Gone before the check, so that a failure leaves the next case a clean start.
        m_service.reset();
        m_log.reset();
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
    }

    void twoEnginesLoadThePluginOnceAndOpenWithTheirOwnArguments()
    {
        auto mic = engine(QStringLiteral("mic"));
        auto speaker = engine(QStringLiteral("speaker"), kKey, QStringLiteral("en-US,de-DE"));
        QVERIFY(mic->isUnconnected());
        QVERIFY(!mic->isConnected());
        QObject *object = mic.get();
        QCOMPARE(qobject_cast<IBaseEngine *>(object), static_cast<IBaseEngine *>(mic.get()));

        QSignalSpy micUp(mic.get(), &MicrosoftEngine::engineConnect);
        QSignalSpy speakerUp(speaker.get(), &MicrosoftEngine::engineConnect);
        mic->connectUrl(QString());
        QVERIFY(m_service->waitForSessions(1));
        speaker->connectUrl(QStringLiteral("1"));
        QVERIFY(m_service->waitForSessions(2));
        QTRY_COMPARE_WITH_TIMEOUT(micUp.count() + speakerUp.count(), 2, 10000);
        QVERIFY(mic->isConnected());

        QCOMPARE(m_log->messages().filter(QStringLiteral("load micro dll path=")).size(), 1);
        const QList<SpeechSession> sessions = m_service->sessions();
        QCOMPARE(sessions.at(0).url.path(), QStringLiteral("/mic"));
        QCOMPARE(sessions.at(0).key, kKey);
        QCOMPARE(sessions.at(0).mode, QStringLiteral("recognition"));
        QCOMPARE(sessions.at(1).url.path(), QStringLiteral("/speaker"));
        QCOMPARE(sessions.at(1).key, kKey);
        QCOMPARE(sessions.at(1).mode, QStringLiteral("transcription"));
        QCOMPARE(sessions.at(1).languages, (QStringList{"en-US", "de-DE"}));
        mic->close();
        speaker->close();
    }

    void resultsWithTextReachTheOwnerAndEmptyOnesDoNot()
    {
        SpeechScript script;
        script.phrases << SpeechPhrase{0, 3200, {QStringLiteral("hel")}, QStringLiteral("hello"), {}, {}, false}
                       << SpeechPhrase{3200, 6400, {}, QString(), {}, {}, false};
        m_service->setScript(script);
        auto mic = engine(QStringLiteral("mic"));
        Owner owner(mic.get());
        mic->connectUrl(QString());
        QTRY_VERIFY_WITH_TIMEOUT(owner.lines.contains(QStringLiteral("connect")), 10000);
        QCOMPARE(owner.lines.first(), QStringLiteral("session ") + m_service->sessions().at(0).id);

        pushTone(*mic, 6400);
        QTRY_VERIFY_WITH_TIMEOUT(owner.lines.contains(QStringLiteral("final hello")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_log->contains(QStringLiteral("microsoft empty")), 10000);
        QCOMPARE(owner.count(QStringLiteral("final")), 1);
        mic->close();
    }

    // A session that gave a result ran: when the service ends it, it reopens at once.
    void aSessionTheServiceEndsOpensAgainAtOnce()
    {
        SpeechScript script;
        script.phrases << SpeechPhrase{0, 1600, {}, QStringLiteral("moshi"), {}, {}, false};
        script.stopAtBytes = 3200;
        m_service->setScript(script);
        auto speaker = engine(QStringLiteral("speaker"), kKey, QStringLiteral("ja-JP"));
        Owner owner(speaker.get());
        speaker->connectUrl(QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("connect")), 1, 10000);

        pushTone(*speaker, 3200);
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("disconnect")), 1, 10000);
        // Reopened inside the drop's own handling: no delay is left running.
        QCOMPARE(plannedDelays(), QList<int>{0});
        QVERIFY(!reconnectTimer(*speaker)->isActive());
        QVERIFY(m_service->waitForSessions(2, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("connect")), 2, 10000);
        QVERIFY(speaker->isConnected());
        QCOMPARE(speaker->nextReconnectDelayMs(), MicrosoftEngine::FirstReconnectDelayMs);

        const QList<SpeechSession> sessions = m_service->sessions();
        QCOMPARE(sessions.at(1).key, sessions.at(0).key);
        QCOMPARE(sessions.at(1).url, sessions.at(0).url);
        QCOMPARE(sessions.at(1).mode, sessions.at(0).mode);
        QCOMPARE(sessions.at(1).languages, sessions.at(0).languages);
        QCOMPARE(owner.lines.filter(QStringLiteral("session ")),
                 (QStringList{"session " + sessions.at(0).id, "session " + sessions.at(1).id}));
        speaker->close();
    }

    // Each attempt's outcome, one letter each. Sessions that ran: R gives a result and is
    // ended by the service, X gives a result and loses its connection, L gives none but
    // outlasts the run time. Attempts that failed: Q starts and is cancelled and ended at
    // once ("quota used up"), E gives only an empty result and is then cancelled, S starts
    // and is ended before any result or the run time, K a refused key, D a service that
    // drops the connection before any session. The delays are
    // the engine's planned ones, at their real values; a delay or run time that runs is fired
    // by hand. toasts: the launch-issue toasts shown.
    void reconnectionsBackOffUnlessASessionRan_data()
    {
        QTest::addColumn<QString>("outcomes");
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<int>("toasts");
        const QList<int> backOff{1000, 2000, 4000, 8000, 16000, 30000, 30000};
        QTest::newRow("a session that ran ends: at once") << QStringLiteral("R") << QList<int>{0} << 0;
        QTest::newRow("a session that ran loses its connection: at once") << QStringLiteral("X") << QList<int>{0} << 1;
        QTest::newRow("a session that outlasted the run time without a result: at once")
            << QStringLiteral("L") << QList<int>{0} << 0;
        QTest::newRow("a refused key again and again: 1 s doubling up to 30 s")
            << QStringLiteral("KKKKKKK") << backOff << 1;
        QTest::newRow("a service that starts each session and ends it at once: 1 s doubling up to 30 s")
            << QStringLiteral("QQQQQQQ") << backOff << 1;
        QTest::newRow("sessions ended before a result or the run time: backed off")
            << QStringLiteral("SSS") << QList<int>{1000, 2000, 4000} << 0;
        QTest::newRow("a service that drops before any session: backed off")
            << QStringLiteral("DDD") << QList<int>{1000, 2000, 4000} << 1;
        QTest::newRow("a session that starts and fails keeps the back-off")
            << QStringLiteral("KKKQK") << QList<int>{1000, 2000, 4000, 8000, 16000} << 1;
        QTest::newRow("a session that ran resets the back-off and re-arms the toast")
            << QStringLiteral("KKKRK") << QList<int>{1000, 2000, 4000, 0, 1000} << 2;
        QTest::newRow("a session that outlasted the run time resets the back-off")
            << QStringLiteral("QQLQ") << QList<int>{1000, 2000, 0, 1000} << 2;
        QTest::newRow("a failure after a session that ran waits the first delay")
            << QStringLiteral("RKR") << QList<int>{0, 1000, 0} << 1;
        QTest::newRow("one toast a run of failures, started by a lost session")
            << QStringLiteral("XKQX") << QList<int>{0, 1000, 2000, 0} << 2;
        QTest::newRow("sessions with only an empty result, then cancelled: backed off")
            << QStringLiteral("EEEE") << QList<int>{1000, 2000, 4000, 8000} << 1;
        QTest::newRow("an empty result neither resets the back-off nor re-arms the toast")
            << QStringLiteral("KEKE") << QList<int>{1000, 2000, 4000, 8000} << 1;
    }
    void reconnectionsBackOffUnlessASessionRan()
    {
        QFETCH(QString, outcomes);
        QFETCH(QList<int>, delays);
        QFETCH(int, toasts);
        ToastRecorder toastRecorder;
        auto mic = engine(QStringLiteral("mic"));
        Owner owner(mic.get());
        QTimer *timer = reconnectTimer(*mic);
        QTimer *runTimer = mic->findChild<QTimer *>(QStringLiteral("sessionRunTimer"));
        QVERIFY(timer);
        QVERIFY(runTimer);
        const auto ran = [](QChar outcome) { return QStringLiteral("RXL").contains(outcome); };
        // The service's answer to attempt j; past the last, a session that stays.
        const auto prepare = [this, &outcomes](int j) {
            const QChar outcome = outcomes.mid(j, 1).isEmpty() ? QChar() : outcomes.at(j);
            SpeechScript script;
            if (outcome == 'R' || outcome == 'X')
                script.phrases << SpeechPhrase{0, 640, {QStringLiteral("he")}, QStringLiteral("hello"), {}, {}, false};
            script.stopAtBytes = QStringLiteral("RLS").contains(outcome) ? 1280 : -1;
            script.dropAtBytes = outcome == 'X' ? 1280 : -1;
            script.closeAtOnce = outcome == 'D';
            if (outcome == 'Q') {
                script.cancelAtBytes = 0;
                script.cancelDetails = QStringLiteral("quota used up");
            }
            if (outcome == 'E') {
                script.phrases << SpeechPhrase{0, 640, {QString()}, QString(), {}, {}, false};
                script.cancelAtBytes = 1280;
            }
            m_service->setScript(script);
            m_service->setKey(outcome == 'K' ? QStringLiteral("another-subscription-value") : kKey);
        };
        for (int i = 0; i < outcomes.size(); ++i) {
            const QChar outcome = outcomes.at(i);
            // The attempt: the first by hand; after a failure, the delay fired; after a
            // session that ran, its end reopened it already (on the answer prepared then).
            if (i == 0) {
                prepare(i);
                mic->connectUrl(QString());
            } else if (!ran(outcomes.at(i - 1))) {
                prepare(i);
                QVERIFY(timer->isActive());
                QCOMPARE(timer->interval(), delays.at(i - 1));
                timer->stop();
                QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
            }
            QVERIFY2(m_service->waitForSessions(i + 1, 10000), qPrintable(QString::number(i)));
            if (QStringLiteral("RXLSE").contains(outcome)) {
                QTRY_VERIFY_WITH_TIMEOUT(mic->isConnected(), 10000);
                // Each started session gets the full run time.
                QVERIFY(runTimer->isActive());
                QCOMPARE(runTimer->interval(), MicrosoftEngine::SessionRunMs);
                if (outcome == 'L') {
                    runTimer->stop();
                    QVERIFY(QMetaObject::invokeMethod(runTimer, "timeout"));
                }
                if (outcome == 'R' || outcome == 'X') {
                    // The result first, then the audio that ends the session.
                    const int results = owner.count(QStringLiteral("final hello"));
                    pushTone(*mic, 640);
                    QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("final hello")), results + 1, 10000);
                    prepare(i + 1);
                    pushTone(*mic, 640);
                } else if (outcome == 'E') {
                    const int empties = m_log->messages().filter(QStringLiteral("microsoft empty")).size();
                    pushTone(*mic, 640);
                    QTRY_COMPARE_WITH_TIMEOUT(m_log->messages().filter(QStringLiteral("microsoft empty")).size(),
                                              empties + 2, 10000);
                    prepare(i + 1);
                    pushTone(*mic, 640);
                } else {
                    prepare(i + 1);
                    pushTone(*mic, 1280);
                }
            }
            // After a session that ran, the reopened attempt may have failed already.
            QTRY_VERIFY_WITH_TIMEOUT(plannedDelays().size() >= i + 1, 10000);
            if (!ran(outcome))
                QVERIFY(!runTimer->isActive());
        }
        int started = outcomes.size() - outcomes.count('K') - outcomes.count('D');
        if (ran(outcomes.back())) {
            // The last session's end reopened it.
            QVERIFY(m_service->waitForSessions(outcomes.size() + 1, 10000));
            QTRY_VERIFY_WITH_TIMEOUT(mic->isConnected(), 10000);
            ++started;
        }
        QCOMPARE(plannedDelays(), delays);
        QCOMPARE(owner.count(QStringLiteral("disconnect")), outcomes.size());
        QCOMPARE(owner.count(QStringLiteral("connect")), started);
        QCOMPARE(owner.count(QStringLiteral("interim he")), outcomes.count('R') + outcomes.count('X'));
        QStringList launchIssues;
        for (int i = 0; i < toasts; ++i)
            launchIssues << QStringLiteral("2 The transcription engine has a launch issue. Try again.");
        QCOMPARE(toastRecorder.lines(), launchIssues);
        mic->close();
    }

    // The owner starts the side's back-off again (the network is back) while its service
    // refuses the key: an engine that waits for an attempt, after its own two failures or
    // for the one its predecessor planned, makes it before startAgain returns, and the
    // delays and the toast start again; a closed engine stays closed.
    void aBackOffStartedAgainTriesAtOnce_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<int>("toasts");
        QTest::newRow("after its own failures, then accepted") << "own" << true << QList<int>{1000, 2000} << 1;
        QTest::newRow("after its own failures, then refused again")
            << "own" << false << QList<int>{1000, 2000, 1000} << 2;
        QTest::newRow("for its predecessor's attempt, then accepted")
            << "predecessor" << true << QList<int>{1000, 2000} << 1;
        QTest::newRow("for its predecessor's attempt, then refused again")
            << "predecessor" << false << QList<int>{1000, 2000, 1000} << 2;
        QTest::newRow("closed") << "closed" << true << QList<int>{1000, 2000} << 1;
    }
    void aBackOffStartedAgainTriesAtOnce()
    {
        QFETCH(QString, waiting);
        QFETCH(bool, accepted);
        QFETCH(QList<int>, delays);
        QFETCH(int, toasts);
        ToastRecorder toastRecorder;
        const auto attempts = [this] { return m_log->messages().filter(QStringLiteral("create microsoft engine")).size(); };
        auto backOff = std::make_shared<EngineBackOff>();
        m_service->setKey(QStringLiteral("another-subscription-value"));
        auto first = engine(QStringLiteral("mic"));
        first->setBackOff(backOff);
        first->connectUrl(QString());
        QVERIFY(m_service->waitForSessions(1, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(plannedDelays().size(), 1, 10000);
        // The planned attempt, fired by hand, fails too.
        QTimer *timer = reconnectTimer(*first);
        QVERIFY(timer->isActive());
        timer->stop();
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QVERIFY(m_service->waitForSessions(2, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(plannedDelays().size(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(toastRecorder.lines().size(), 1, 10000);

        std::unique_ptr<MicrosoftEngine> second;
        MicrosoftEngine *waiter = first.get();
        if (waiting != "own")
            first->close();
        if (waiting == "predecessor") {
            second = engine(QStringLiteral("mic"));
            second->setBackOff(backOff);
            second->connectUrl(QString());
            QVERIFY(m_log->contains(QStringLiteral("for the side's planned attempt")));
            waiter = second.get();
        }
        QCOMPARE(reconnectTimer(*waiter)->isActive(), waiting != "closed");
        if (accepted)
            m_service->setKey(kKey);
        const int before = attempts();
        backOff->startAgain();
        QCOMPARE(attempts(), before + (waiting == "closed" ? 0 : 1));
        QVERIFY(!reconnectTimer(*waiter)->isActive());

        if (waiting == "closed") {
            QTest::qWait(300);
            QCOMPARE(m_service->sessions().size(), 2);
        } else {
            QVERIFY(m_service->waitForSessions(3, 10000));
            if (accepted)
                QTRY_VERIFY_WITH_TIMEOUT(waiter->isConnected(), 10000);
            else
                QTRY_COMPARE_WITH_TIMEOUT(plannedDelays().size(), 3, 10000);
        }
        QCOMPARE(plannedDelays(), delays);
        QTRY_COMPARE_WITH_TIMEOUT(toastRecorder.lines().size(), toasts, 10000);
        waiter->close();
        first->close();
    }

    // The service answers the handshake a second late, as a slow network does. The start
    // returns while the handshake is still held, and a 10 ms timer of this thread goes on
    // ticking meanwhile; judged by ticks, against the ~100 a free thread sees.
    void aSlowHandshakeLeavesTheThreadTurning_data()
    {
        QTest::addColumn<bool>("closeWhileHeld");
        QTest::newRow("the session opens with the audio pushed meanwhile") << false;
        QTest::newRow("closed while held: nothing opens") << true;
    }
    void aSlowHandshakeLeavesTheThreadTurning()
    {
        QFETCH(bool, closeWhileHeld);
        auto mic = engine(QStringLiteral("mic"));
        Owner owner(mic.get());
        int heldTicks = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [this, &heldTicks] {
            if (m_service->handshakesHeld())
                ++heldTicks;
        });
        ticker.start();
        m_service->holdHandshakes(1000);

        mic->connectUrl(QString());
        QVERIFY2(m_service->handshakesHeld(), "the start waited for the handshake");
        QVERIFY(!mic->isConnected());
        pushTone(*mic, 3200);
        if (closeWhileHeld) {
            mic->close();
            QVERIFY(m_service->handshakesHeld());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->handshakesHeld(), 10000);
        QVERIFY2(heldTicks >= 50, qPrintable(QStringLiteral("%1 ticks while held").arg(heldTicks)));

        if (closeWhileHeld) {
            QTest::qWait(500);
            QCOMPARE(m_service->sessions().size(), 0);
            QCOMPARE(owner.lines, QStringList());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("connect")), 1, 10000);
        QVERIFY(m_service->waitFor([](const QList<SpeechSession> &s) { return s.value(0).bytes == 3200; }));
        QVERIFY(plannedDelays().isEmpty());
        mic->close();
    }

    // Closing two engines one after the other, as a recording's end does, never waits for
    // the service: judged by the ticks this thread misses until the service saw both
    // connections go, which with a stop that waited would be every tick of both waits.
    void closingNeverWaitsForTheService_data()
    {
        QTest::addColumn<int>("stopReplyDelayMs");
        QTest::newRow("the stop answered 2.5 s late") << 2500;
        QTest::newRow("the stop never answered") << -1;
    }
    void closingNeverWaitsForTheService()
    {
        QFETCH(int, stopReplyDelayMs);
        SpeechScript script;
        script.stopReplyDelayMs = stopReplyDelayMs;
        m_service->setScript(script);
        auto mic = engine(QStringLiteral("mic"));
        auto speaker = engine(QStringLiteral("speaker"));
        Owner micOwner(mic.get());
        Owner speakerOwner(speaker.get());
        mic->connectUrl(QString());
        speaker->connectUrl(QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(mic->isConnected() && speaker->isConnected(), 10000);
        pushTone(*mic, 1280);
        pushTone(*speaker, 1280);
        QVERIFY(m_service->waitFor([](const QList<SpeechSession> &s) {
            return s.size() == 2 && s.at(0).bytes == 1280 && s.at(1).bytes == 1280;
        }));
        const QStringList micBefore = micOwner.lines;
        const QStringList speakerBefore = speakerOwner.lines;

        MissedTicks ticks;
        mic->close();
        speaker->close();
        QVERIFY(m_service->waitFor([](const QList<SpeechSession> &s) { return s.at(0).closed && s.at(1).closed; },
                                   15000));
        QVERIFY2(ticks.longestMiss() < 50, qPrintable(ticks.describe()));
        QTest::qWait(300);
        QCOMPARE(micOwner.lines, micBefore);
        QCOMPARE(speakerOwner.lines, speakerBefore);
        for (const SpeechSession &session : m_service->sessions())
            QCOMPARE(session.stopMessages, 1);
    }

    // The shut-down's join: the sessions of engines closed and gone, which a service that never
    // answers the stop leaves ending, have ended when it returns, by their stop time-out or
    // else by the join itself, as the plug-in's log lines show at that moment; the service
    // then sees both connections go.
    void theShutDownsJoinEndsTheSessionsOfEnginesGone()
    {
        // What earlier cases left ending is joined first, and its lines are not counted.
        QCOMPARE(MicrosoftEngine::joinEndingSessions(), 0);
        const int mark = m_log->messages().size();
        SpeechScript script;
        script.stopReplyDelayMs = -1;
        m_service->setScript(script);
        auto mic = engine(QStringLiteral("mic"));
        auto speaker = engine(QStringLiteral("speaker"));
        mic->connectUrl(QString());
        speaker->connectUrl(QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(mic->isConnected() && speaker->isConnected(), 10000);
        mic->close();
        speaker->close();
        mic.reset();
        speaker.reset();

        QCOMPARE(MicrosoftEngine::joinEndingSessions(), 0);
        const QStringList lines = m_log->messages().mid(mark);
        int ended = lines.filter(QStringLiteral("speech session: the service did not answer the stop within")).size();
        static const QRegularExpression forced(QStringLiteral("speech sessions: (\\d+) did not end within"));
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = forced.match(line);
            if (match.hasMatch())
                ended += match.captured(1).toInt();
        }
        QVERIFY2(ended == 2, qPrintable(lines.join('\n')));
        QCOMPARE(lines.filter(QStringLiteral("speech sessions joined, 0 left")).size(), 1);
        QVERIFY(m_service->waitFor([](const QList<SpeechSession> &s) { return s.at(0).closed && s.at(1).closed; }, 10000));
    }

    // A service that starts each session, cancels it and then says nothing more: the
    // cancellation ends the session, whose connection is gone before the next attempt,
    // every reconnection lets the old instance go without waiting, and one toast stands for
    // the run of failed attempts.
    void reconnectionsAfterALoneCancellationNeverWait()
    {
        ToastRecorder toasts;
        SpeechScript script;
        script.cancelAtBytes = 0;
        script.cancelAlone = true;
        script.cancelDetails = QStringLiteral("quota used up");
        m_service->setScript(script);
        auto mic = engine(QStringLiteral("mic"));
        mic->setReconnectDelays(300, 1200);
        Owner owner(mic.get());

        MissedTicks ticks;
        mic->connectUrl(QString());
        QVERIFY(m_service->waitForSessions(5, 20000));
        QVERIFY2(ticks.longestMiss() < 50, qPrintable(ticks.describe()));
        mic->close();
        const QList<SpeechSession> sessions = m_service->sessions();
        for (int i = 0; i < sessions.size(); ++i) {
            QCOMPARE(sessions.at(i).openBefore, 0);
            QCOMPARE(sessions.at(i).sent, (QStringList{"session.started", "canceled"}));
        }
        QCOMPARE(toasts.lines(), QStringList{"2 The transcription engine has a launch issue. Try again."});
        QCOMPARE(plannedDelays().mid(0, 4), (QList<int>{300, 600, 1200, 1200}));
    }

    // Audio that reaches the engine while no session takes it, backing off after a refused
    // key, is dropped; the next attempt, and the close, log how much.
    void audioDroppedWhileBackingOffIsLoggedPerAttempt()
    {
        auto mic = engine(QStringLiteral("mic"), QStringLiteral("wrong-subscription-value"));
        mic->setReconnectDelays(60000, 60000);
        mic->connectUrl(QString());
        QTRY_COMPARE_WITH_TIMEOUT(plannedDelays().size(), 1, 10000);
        pushTone(*mic, 6400);
        QTimer *timer = reconnectTimer(*mic);
        QVERIFY(timer->isActive());
        timer->stop();
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QVERIFY(m_service->waitForSessions(2, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(plannedDelays().size(), 2, 10000);
        pushTone(*mic, 3200);
        mic->close();
        const QStringList dropped = m_log->messages().filter(QStringLiteral("microsoft dropped"));
        QCOMPARE(dropped.size(), 2);
        QVERIFY2(dropped.at(0).contains(QStringLiteral("dropped 6400 bytes (200 ms) of audio no session took, before this attempt")),
                 qPrintable(dropped.at(0)));
        QVERIFY2(dropped.at(1).contains(QStringLiteral("dropped 3200 bytes (100 ms) of audio no session took, before the close")),
                 qPrintable(dropped.at(1)));
        QVERIFY(!m_log->contains(QStringLiteral("wrong-subscription-value")));
    }

    void nothingReachesTheOwnerAfterClose()
    {
        SpeechScript script;
        script.phrases << SpeechPhrase{0, 6400, {QStringLiteral("a"), QStringLiteral("ab")}, QStringLiteral("abc"), {}, {}, false};
        m_service->setScript(script);
        auto mic = engine(QStringLiteral("mic"));
        Owner owner(mic.get());
        mic->connectUrl(QString());
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("connect")), 1, 10000);
        pushTone(*mic, 1280);
        QVERIFY(m_service->waitFor([](const QList<SpeechSession> &s) { return s.value(0).bytes >= 1280; }));
        const QStringList before = owner.lines;

        mic->close();
        mic->close();
        pushTone(*mic, 6400);
        QVERIFY(m_service->waitFor([](const QList<SpeechSession> &s) { return s.value(0).closed || s.value(0).stopMessages > 0; }));
        QTest::qWait(MicrosoftEngine::FirstReconnectDelayMs + 500);
        QCOMPARE(m_log->messages().filter(QStringLiteral("close=")).size(), 1);
        QCOMPARE(m_service->sessions().size(), 1);
        QCOMPARE(m_service->sessions().at(0).bytes, qint64(1280));
        QVERIFY(m_service->sessions().at(0).stopMessages <= 1);
        QCOMPARE(owner.lines, before);
        QVERIFY(mic->isUnconnected());
    }

    // Live, with the delays shortened: the attempts wait their delays and one toast stands
    // for all of them.
    void failingAttemptsBackOffAndToastOnce_data()
    {
        QTest::addColumn<bool>("sessionsStart");
        QTest::newRow("a refused key") << false;
        QTest::newRow("a service that starts each session and ends it at once") << true;
    }
    void failingAttemptsBackOffAndToastOnce()
    {
        QFETCH(bool, sessionsStart);
        ToastRecorder toasts;
        if (sessionsStart) {
            SpeechScript script;
            script.cancelAtBytes = 0;
            script.cancelDetails = QStringLiteral("quota used up");
            m_service->setScript(script);
        }
        const QString key = sessionsStart ? kKey : QStringLiteral("wrong-subscription-value");
        auto mic = engine(QStringLiteral("mic"), key);
        mic->setReconnectDelays(100, 400);
        Owner owner(mic.get());
        QList<qint64> disconnectTimes;
        QElapsedTimer clock;
        clock.start();
        // The connection ends with scope, before the locals it writes.
        QObject scope;
        connect(mic.get(), &MicrosoftEngine::sg_engineDisconnect, &scope,
                [&disconnectTimes, &clock] { disconnectTimes << clock.elapsed(); });

        mic->connectUrl(QString());
        QVERIFY(m_service->waitForSessions(5, 15000));
        QCOMPARE(m_service->sessions().at(0).key, key);
        if (sessionsStart)
            QTRY_VERIFY_WITH_TIMEOUT(owner.count(QStringLiteral("connect")) >= 5, 10000);
        else
            QCOMPARE(owner.count(QStringLiteral("connect")), 0);
        QCOMPARE(toasts.lines(), QStringList{"2 The transcription engine has a launch issue. Try again."});
        QCOMPARE(mic->nextReconnectDelayMs(), 400);
        // Each wait is at least the delay of its step: 100, 200, 400, 400 ms.
        QVERIFY(disconnectTimes.size() >= 4);
        const int steps[] = {100, 200, 400};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(disconnectTimes.at(i + 1) - disconnectTimes.at(i) >= steps[i] - 20,
                     qPrintable(QStringLiteral("step %1 took %2 ms").arg(i).arg(disconnectTimes.at(i + 1) - disconnectTimes.at(i))));

        mic->close();
        const int sessions = m_service->sessions().size();
        QTest::qWait(900);
        QVERIFY(m_service->sessions().size() <= sessions + 1);
        const int settled = m_service->sessions().size();
        QTest::qWait(600);
        QCOMPARE(m_service->sessions().size(), settled);
        QVERIFY(!m_log->contains(QStringLiteral("wrong-subscription-value")));
    }
};

NERBO_TEST_MAIN(TestMicrosoftEngine)
#include "tst_microsoftengine.moc"
