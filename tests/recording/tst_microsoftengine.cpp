#include "recording/engine/MicrosoftEngine.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/ToastRecorder.h"
#include "support/speech/TestSpeechService.h"

#include <QElapsedTimer>
#include <QSignalSpy>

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
        QVERIFY(!m_log->contains(kKey));
        QVERIFY(!m_log->contains(m_service->url(QStringLiteral("mic"))));
        m_service.reset();
        m_log.reset();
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

    void aSessionTheServiceEndsOpensAgainAfterTheDelay()
    {
        SpeechScript script;
        script.stopAtBytes = 3200;
        m_service->setScript(script);
        auto speaker = engine(QStringLiteral("speaker"), kKey, QStringLiteral("ja-JP"));
        Owner owner(speaker.get());
        // Timed from the engine's own announcement of the drop, which starts its delay.
        QElapsedTimer sinceDrop;
        QObject scope;
        connect(speaker.get(), &MicrosoftEngine::sg_engineDisconnect, &scope, [&sinceDrop] { sinceDrop.start(); });
        speaker->connectUrl(QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("connect")), 1, 10000);

        pushTone(*speaker, 3200);
        QTRY_COMPARE_WITH_TIMEOUT(owner.count(QStringLiteral("disconnect")), 1, 10000);
        QVERIFY(m_service->waitForSessions(2, 10000));
        QVERIFY(sinceDrop.isValid());
        QVERIFY2(sinceDrop.elapsed() >= MicrosoftEngine::FirstReconnectDelayMs * 9 / 10,
                 qPrintable(QString::number(sinceDrop.elapsed())));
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
