#include "recording/engine/MicrosoftEngine.h"

#include "support/LogCapture.h"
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

    void aSessionTheServiceEndsOpensAgainAtOnce()
    {
        SpeechScript script;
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

    // Each attempt's outcome, one letter each: S a session that starts and is ended by the
    // service, X one that starts and loses its connection, K a refused key, D a service that
    // drops the connection before any session. The delays are the engine's planned ones, at
    // their real values; a delay that runs is fired by hand.
    void reconnectionsBackOffOnlyWhileTheyFail_data()
    {
        QTest::addColumn<QString>("outcomes");
        QTest::addColumn<QList<int>>("delays");
        QTest::newRow("a session that ran ends: at once") << QStringLiteral("S") << QList<int>{0};
        QTest::newRow("a session that ran loses its connection: at once") << QStringLiteral("X") << QList<int>{0};
        QTest::newRow("a refused key again and again: 1 s doubling up to 30 s")
            << QStringLiteral("KKKKKKK") << QList<int>{1000, 2000, 4000, 8000, 16000, 30000, 30000};
        QTest::newRow("a service that drops before any session: backed off")
            << QStringLiteral("DDD") << QList<int>{1000, 2000, 4000};
        QTest::newRow("a session that starts resets the back-off")
            << QStringLiteral("KKKSK") << QList<int>{1000, 2000, 4000, 0, 1000};
        QTest::newRow("a failure after a drop waits the first delay")
            << QStringLiteral("SKS") << QList<int>{0, 1000, 0};
    }
    void reconnectionsBackOffOnlyWhileTheyFail()
    {
        QFETCH(QString, outcomes);
        QFETCH(QList<int>, delays);
        auto mic = engine(QStringLiteral("mic"));
        Owner owner(mic.get());
        QTimer *timer = reconnectTimer(*mic);
        QVERIFY(timer);
        for (int i = 0; i < outcomes.size(); ++i) {
            const QChar outcome = outcomes.at(i);
            SpeechScript script;
            script.stopAtBytes = outcome == 'S' ? 1280 : -1;
            script.dropAtBytes = outcome == 'X' ? 1280 : -1;
            script.closeAtOnce = outcome == 'D';
            m_service->setScript(script);
            m_service->setKey(outcome == 'K' ? QStringLiteral("another-subscription-value") : kKey);
            // The attempt: the first by hand; after a failure, the delay fired; after a
            // session that ran, its end, which reopens by itself.
            if (i == 0) {
                mic->connectUrl(QString());
            } else if (outcomes.at(i - 1) == 'K' || outcomes.at(i - 1) == 'D') {
                QVERIFY(timer->isActive());
                QCOMPARE(timer->interval(), delays.at(i - 1));
                timer->stop();
                QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
            } else {
                QVERIFY(!timer->isActive());
                pushTone(*mic, 1280);
            }
            QVERIFY2(m_service->waitForSessions(i + 1, 10000), qPrintable(QString::number(i)));
            if (outcome == 'S' || outcome == 'X')
                QTRY_VERIFY_WITH_TIMEOUT(mic->isConnected(), 10000);
            else
                QTRY_COMPARE_WITH_TIMEOUT(plannedDelays().size(), i + 1, 10000);
        }
        int started = outcomes.count('S') + outcomes.count('X');
        if (outcomes.endsWith('S') || outcomes.endsWith('X')) {
            // The last session's end reopens it, on the same script.
            pushTone(*mic, 1280);
            QTRY_COMPARE_WITH_TIMEOUT(plannedDelays().size(), outcomes.size(), 10000);
            QVERIFY(m_service->waitForSessions(outcomes.size() + 1, 10000));
            QTRY_VERIFY_WITH_TIMEOUT(mic->isConnected(), 10000);
            ++started;
        }
        QCOMPARE(plannedDelays(), delays);
        QCOMPARE(owner.count(QStringLiteral("disconnect")), outcomes.size());
        QCOMPARE(owner.count(QStringLiteral("connect")), started);
        mic->close();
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

    void aRefusedKeyBacksOffAndToastsOnce()
    {
        ToastRecorder toasts;
        auto mic = engine(QStringLiteral("mic"), QStringLiteral("wrong-subscription-value"));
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
        QCOMPARE(m_service->sessions().at(0).key, QStringLiteral("wrong-subscription-value"));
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
