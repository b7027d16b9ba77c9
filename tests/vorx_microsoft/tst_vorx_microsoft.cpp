/*
 * Drives the speech plug-in against a scripted service and checks both ends: what the receiver's
 * slots recorded and what the service saw of the session. A typical test sets the script, opens an
 * instance (create, start, then connect), pushes PCM and waits for the outcome. The plug-in and
 * the service are shared by the whole class and sessions pile up in the service, so tests note a
 * session or connection count first and compare against it. The script has to be set before open,
 * since the session may begin as soon as start is called. The stop time-out is shared by all
 * instances too, so a test that changes it puts it back through a scope guard.
 */
#include "SpeechPlugin.h"
#include "support/LogCapture.h"
#include "support/MissedTicks.h"
#include "support/TestMain.h"
#include "support/speech/TestSpeechService.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QRunnable>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>

namespace {

// The two values of start's mode argument; the service sees them as "recognition" and
// "transcription".
constexpr bool Recognition = false;
constexpr bool Transcription = true;
// How long a test keeps waiting after the expected outcome, so that a surplus signal or connection
// has time to show up before the counts are compared.
constexpr int kQuietMs = 300;
// A stop time-out no session reaches within a test's waits.
constexpr int kStopTimeoutNeverMs = 10 * 60 * 1000;

// Turns a length of pushed PCM into the 100 ns units in which results give offset and duration.
// 16000 bytes are 8000 samples, so 5000000 ticks, half a second. The division comes first, so an
// odd last byte does not count as a sample.
quint64 ticksOfBytes(qint64 bytes)
{
    // 16 kHz 16-bit mono: 2 bytes a sample, 62.5 us (625 ticks of 100 ns) a sample.
    return quint64(bytes / 2) * 625;
}

// Describes one utterance by the byte range of the pushed stream it covers. Interims are the
// partial texts that come before the final one; a phrase without a language stands for one where
// the service detected none.
SpeechPhrase phrase(qint64 from, qint64 to, const QStringList &interims, const QString &text,
                    const QString &language = QString(), const QString &speaker = QString())
{
    SpeechPhrase p;
    p.fromByte = from;
    p.toByte = to;
    p.interims = interims;
    p.text = text;
    p.language = language;
    p.speaker = speaker;
    return p;
}

// Counts messages, not occurrences: a message that holds the text twice counts once. Tests use it
// to show that a line was logged exactly once, or that a key was not logged.
int countOf(const QStringList &messages, const QString &text)
{
    return int(std::count_if(messages.begin(), messages.end(), [&text](const QString &m) { return m.contains(text); }));
}

} // namespace

// libvorx_microsoft.so as the program drives it: loaded from the program's folder,
// instances created, started, connected by signature text and fed PCM, against the
// scripted speech service on 127.0.0.1.
class TestVorxMicrosoft : public QObject
{
    Q_OBJECT
private:
    SpeechPlugin m_plugin;
    TestSpeechService m_service;
    // Instances that still need destroyInst. open adds to it and destroy takes out, so cleanup
    // frees what a test left behind without freeing anything twice.
    QList<void *> m_instances;

    // Creates, starts and connects in the program's order, with start before connect. No event
    // loop may run between the two, or signals already raised would be delivered while no slot is
    // connected. A null key or region is replaced by the service's own, and a null receiver leaves
    // the instance unconnected.
    void *open(const QString &languages, bool mode, SpeechReceiver *receiver, const QString &key = QString(),
               const QString &region = QString())
    {
        void *instance = m_plugin.createInst(key.isNull() ? m_service.key() : key,
                                             region.isNull() ? m_service.url() : region);
        // Recorded before start, so cleanup destroys the instance whatever happens afterwards.
        m_instances.append(instance);
        m_plugin.start(instance, languages, mode);
        if (receiver)
            m_plugin.connectAll(instance, receiver);
        return instance;
    }

    // For tests that need the instance gone before they end. Calling destroyInst directly on an
    // instance from open would leave its pointer in the list, and cleanup would destroy it again.
    void destroy(void *instance)
    {
        m_instances.removeAll(instance);
        m_plugin.destroyInst(instance);
    }

private slots:
    // Runs once. When a check fails here, Qt Test skips the test functions, so they can rely on
    // resolved exports and a listening service.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_plugin.load(&error), qPrintable(error));
        QVERIFY(m_service.start());
    }

    // Runs before each data row as well, so a script or key set by one row does not carry over to
    // the next.
    void init()
    {
        m_service.setKey(QStringLiteral("test-subscription-key"));
        m_service.setScript(SpeechScript());
    }

    // Also runs after a failed check, which returns early from the test function, so a failing
    // test does not leave its session running into the next one.
    void cleanup()
    {
        for (void *instance : qAsConst(m_instances))
            m_plugin.destroyInst(instance);
        m_instances.clear();
    }

    void resultsFollowThePushedAudio_data()
    {
        QTest::addColumn<bool>("mode");
        QTest::newRow("speech recognition") << Recognition;
        QTest::newRow("conversation transcription") << Transcription;
    }

    // Follows three phrases through the plug-in in both modes and compares each reported field,
    // then checks what the service was told about the session and the audio format.
    void resultsFollowThePushedAudio()
    {
        QFETCH(bool, mode);
        SpeechScript script;
        // The ranges join up to the 35200 bytes pushed below, so the last phrase falls due with
        // the last block. Three interims and three finals are scripted; the final marked as no
        // match must be dropped, which leaves five results.
        script.phrases = {phrase(0, 16000, {"hel", "hello"}, "hello world", "en-US", "Guest-1"),
                          phrase(16000, 32000, {"sec"}, "second phrase", QString(), "Guest-2"),
                          phrase(32000, 35200, {}, "no match", "en-US", "Guest-1")};
        script.phrases.last().noMatch = true;
        m_service.setScript(script);
        LogCapture log;
        SpeechReceiver receiver;
        void *instance = open(QStringLiteral("zh-CN,en-US"), mode, &receiver);
        m_plugin.push(instance, 35200);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.results.size(), 5, 10000);
        // A final without recognised speech is not reported.
        QVERIFY(m_service.waitFor([](const QList<SpeechSession> &s) { return s.last().sent.count("recognized") == 3; }));
        // The service has sent the third final by now. This wait gives the plug-in time to report
        // it, so the second count of five shows that it was dropped and not merely late.
        QTest::qWait(kQuietMs);
        QCOMPARE(receiver.results.size(), 5);

        // The speaker is expected only in transcription mode, and there only on finals; interims
        // carry an empty guest in both modes.
        const QString first = mode ? QStringLiteral("Guest-1") : QString();
        const QString second = mode ? QStringLiteral("Guest-2") : QString();
        // Interims split their phrase evenly, cut to whole samples. Two interims over 16000 bytes
        // end at one and two thirds: 5333 becomes 5332, and 10666 is already even. The single
        // interim of the second phrase ends halfway, at 8000 bytes. Offsets count from the start
        // of the stream, durations from the start of the phrase.
        const QList<SpeechReceiver::Result> expected{
            {"hel", 0, ticksOfBytes(5332), false, "en-US", ""},
            {"hello", 0, ticksOfBytes(10666), false, "en-US", ""},
            {"hello world", 0, ticksOfBytes(16000), true, "en-US", first},
            // No language detected: the first configured one.
            {"sec", ticksOfBytes(16000), ticksOfBytes(8000), false, "zh-CN", ""},
            {"second phrase", ticksOfBytes(16000), ticksOfBytes(16000), true, "zh-CN", second},
        };
        for (int i = 0; i < expected.size(); ++i) {
            const SpeechReceiver::Result &got = receiver.results.at(i);
            const SpeechReceiver::Result &want = expected.at(i);
            QCOMPARE(got.info, want.info);
            QCOMPARE(got.offset, want.offset);
            QCOMPARE(got.duration, want.duration);
            QCOMPARE(got.islast, want.islast);
            QCOMPARE(got.language, want.language);
            QCOMPARE(got.guest, want.guest);
        }

        const SpeechSession session = m_service.sessions().last();
        QCOMPARE(receiver.sessionIds, QStringList{session.id});
        // The session start must be delivered before the first result, although the slots are
        // connected only after start.
        QCOMPARE(receiver.lines.first(), QStringLiteral("session"));
        QCOMPARE(session.key, m_service.key());
        QCOMPARE(session.url.toString(), m_service.url());
        QCOMPARE(session.mode, QString::fromLatin1(mode ? "transcription" : "recognition"));
        QCOMPARE(session.samplesPerSecond, 16000);
        QCOMPARE(session.bitsPerSample, 16);
        QCOMPARE(session.channels, 1);
        QCOMPARE(session.bytes, 35200);
        // The slots must run on the thread the receiver lives in, not on one of the plug-in's own.
        for (QThread *thread : qAsConst(receiver.threads))
            QCOMPARE(thread, QThread::currentThread());
        // The subscription key must not turn up in the log.
        QCOMPARE(countOf(log.messages(), m_service.key()), 0);
    }

    // A single code becomes the recognition language and leaves the candidate list empty; two
    // codes become candidates in the order given and leave the recognition language empty. Empty
    // pieces between commas are dropped, so a lone comma gives the same as no text.
    void languagesReachTheServiceAsConfigured_data()
    {
        QTest::addColumn<QString>("languages");
        QTest::addColumn<QString>("recognitionLanguage");
        QTest::addColumn<QStringList>("candidates");
        const QStringList two{"en-US", "zh-CN"};
        QTest::newRow("one code") << "en-US" << "en-US" << QStringList();
        QTest::newRow("two codes") << "en-US,zh-CN" << QString() << two;
        QTest::newRow("doubled and trailing comma") << "en-US,,zh-CN," << QString() << two;
        QTest::newRow("two codes in the other order") << "zh-CN,en-US" << QString() << QStringList{"zh-CN", "en-US"};
        QTest::newRow("empty text") << "" << QString() << QStringList();
        QTest::newRow("lone comma") << "," << QString() << QStringList();
    }

    void languagesReachTheServiceAsConfigured()
    {
        QFETCH(QString, languages);
        QFETCH(QString, recognitionLanguage);
        QFETCH(QStringList, candidates);
        LogCapture log;
        const int before = m_service.sessions().size();
        // No receiver is needed, as only the service's view and the log are judged.
        void *instance = open(languages, Recognition, nullptr);
        QVERIFY(m_service.waitForSessions(before + 1));
        const SpeechSession session = m_service.sessions().last();

        QCOMPARE(session.properties.value("9004"), QStringLiteral("Semantic"));
        QCOMPARE(session.properties.value("3001"), recognitionLanguage);
        QCOMPARE(session.language, recognitionLanguage);
        QCOMPARE(session.languages, candidates);
        // Identification needs at least two candidates. "en-US,,zh-CN," leaves two and turns it
        // on, "en-US" leaves none; the property and the log line both have to follow.
        const bool identification = candidates.size() > 1;
        QCOMPARE(session.properties.value("3205"), identification ? QStringLiteral("Continuous") : QString());
        QCOMPARE(log.contains(QStringLiteral("LanguageIdMode is set to: \"Continuous\"")), identification);
        QVERIFY(log.contains(QStringLiteral("my lang is")));
        destroy(instance);
    }

    // With -1 as the reason the script holds no cancellation, and the service refuses because of
    // the key alone. Reason 1 is reported with its code and details, reason 2 only as a fixed
    // text. In the row with alone set, the service sends nothing after the cancellation, so the
    // plug-in has to end the session itself.
    void serviceCancellationsAreReported_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("cancelReason");
        QTest::addColumn<int>("cancelCode");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("alone");
        QTest::newRow("wrong key") << "wrong-key" << -1 << -1
                                   << "ErrorCode=1, Details=the subscription key was not accepted" << false;
        QTest::newRow("service error") << QString() << 1 << 3 << "ErrorCode=3, Details=the service failed" << false;
        QTest::newRow("service error, then nothing from the service")
            << QString() << 1 << 3 << "ErrorCode=3, Details=the service failed" << true;
        QTest::newRow("cancelled for another reason") << QString() << 2 << 0 << "Recognition canceled" << false;
    }

    void serviceCancellationsAreReported()
    {
        QFETCH(QString, key);
        QFETCH(int, cancelReason);
        QFETCH(int, cancelCode);
        QFETCH(QString, error);
        QFETCH(bool, alone);
        // What ends the session is the cancellation or the service, never the stop time-out.
        m_plugin.setStopTimeout(kStopTimeoutNeverMs);
        // A scope guard, because a failed check returns early and the long time-out would
        // otherwise stay in force for later tests. 0 brings back the plug-in's own value.
        const auto restore = qScopeGuard([this] { m_plugin.setStopTimeout(0); });
        SpeechScript script;
        if (cancelReason > 0) {
            // Half of the 6400 bytes pushed below, so the cancellation arrives while audio is
            // still coming in.
            script.cancelAtBytes = 3200;
            script.cancelReason = cancelReason;
            script.cancelCode = cancelCode;
            script.cancelAlone = alone;
        }
        m_service.setScript(script);
        LogCapture log;
        SpeechReceiver receiver;
        void *instance = open(QStringLiteral("en-US"), Recognition, &receiver, key);
        m_plugin.push(instance, 6400);
        QVERIFY(receiver.waitForDisconnects(2));
        // Two disconnects are expected, and a third would have to arrive within this wait to be
        // noticed.
        QTest::qWait(kQuietMs);

        QStringList lines = receiver.lines;
        // Whether the start of the session was reported first is not judged here, so the
        // comparison leaves it out.
        lines.removeAll(QStringLiteral("session"));
        // The cancellation, then the end of the session, also when the service never ends it.
        QCOMPARE(lines, (QStringList{"error " + error, "disconnect", "disconnect"}));
        QVERIFY(m_service.waitFor([](const QList<SpeechSession> &s) { return s.last().closed; }));
        // The key actually used must stay out of the log, the rejected one included.
        QCOMPARE(countOf(log.messages(), key.isEmpty() ? m_service.key() : key), 0);
    }

    void resultsRaisedBeforeTheCallbacksAreConnectedArrive()
    {
        SpeechScript script;
        // The phrase ends at byte 0, so it is due without audio and nothing has to be pushed
        // before the slots are connected.
        script.phrases = {phrase(0, 0, {}, "at once", "en-US")};
        m_service.setScript(script);
        SpeechReceiver receiver;
        const int before = m_service.sessions().size();
        void *instance = open(QStringLiteral("en-US"), Recognition, nullptr);
        // The service answers while this thread is busy: the session start and the result
        // are raised before the slots exist. No event loop runs until they are connected, or
        // it would hand the raised signals on to nobody.
        QElapsedTimer clock;
        clock.start();
        const auto answered = [this, before] {
            const QList<SpeechSession> s = m_service.sessions();
            return s.size() > before && s.last().sent.contains(QStringLiteral("recognized"));
        };
        // Sleeps instead of calling QTest::qWait, which would run the event loop. The service
        // still makes progress, since it does not depend on this thread.
        while (!answered() && clock.elapsed() < 10000)
            QThread::msleep(5);
        QVERIFY(answered());
        // The service having sent the result does not mean the plug-in has raised it yet; this
        // gives the plug-in's threads time to do so.
        QThread::msleep(kQuietMs);
        m_plugin.connectAll(instance, &receiver);
        // The event loop runs here for the first time since open, and must deliver both waiting
        // signals in the order they were raised.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.lines, (QStringList{"session", "result at once"}), 5000);
    }

    // Connects is how often the pair is passed to connectCallback, deliveries how many results
    // then arrive. Repeating a pair must not double the delivery. Texts are matched literally, so
    // even a spelling that differs only in spaces finds index -1, and the log line shows which of
    // the two sides failed.
    void connectCallbackConnectsOnlyExactTexts_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("connects");
        QTest::addColumn<int>("deliveries");
        QTest::addColumn<QString>("logLine");
        const QString signal = SpeechPlugin::callbackTexts().first().first;
        const QString slot = SpeechPlugin::callbackTexts().first().second;
        QTest::newRow("exact texts") << signal << slot << 1 << 1 << "signalvaild true";
        QTest::newRow("same pair twice") << signal << slot << 2 << 1 << "signalvaild true";
        QTest::newRow("slot text with spaces")
            << signal << "slotRecognizedData(QString, quint64, quint64, bool, QString, QString)" << 1 << 0
            << "slotindex -1 slotvaild false";
        QTest::newRow("slot with a wrong parameter list") << signal << "slotRecognizedData(QString)" << 1 << 0
                                                         << "slotindex -1 slotvaild false";
        QTest::newRow("signal with a wrong parameter list") << "sg_recognizedData(QString)" << slot << 1 << 0
                                                           << "signalindex -1 signalvaild false";
        QTest::newRow("signal text with spaces")
            << "sg_recognizedData(QString, quint64, quint64, bool, QString, QString)" << slot << 1 << 0
            << "signalindex -1 signalvaild false";
    }

    void connectCallbackConnectsOnlyExactTexts()
    {
        QFETCH(QString, signal);
        QFETCH(QString, slot);
        QFETCH(int, connects);
        QFETCH(int, deliveries);
        QFETCH(QString, logLine);
        SpeechScript script;
        script.phrases = {phrase(0, 6400, {}, "one phrase", "en-US")};
        // The service ends the session once the pushed audio is in, which raises the disconnect
        // the test waits for.
        script.stopAtBytes = 6400;
        m_service.setScript(script);
        LogCapture log;
        SpeechReceiver receiver;
        void *instance = open(QStringLiteral("en-US"), Recognition, nullptr);
        for (int i = 0; i < connects; ++i)
            m_plugin.connectCallback(instance, signal, &receiver, slot);
        // Connected apart from the pair under test, so that the end of the session can be seen
        // even in rows where that pair does not connect.
        m_plugin.connectCallback(instance, QStringLiteral("sg_engineDisconnect()"), &receiver,
                                 QStringLiteral("slotengineDisconnect()"));
        m_plugin.push(instance, 6400);
        QVERIFY(receiver.waitForDisconnects(1));
        QTest::qWait(kQuietMs);

        // One phrase without interims gives one result, so this number equals the working
        // connections of the pair.
        QCOMPARE(receiver.results.size(), deliveries);
        QCOMPARE(receiver.disconnects, 1);
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
    }

    // Passes a null handle to the exports that take an instance, then uses a real instance that
    // was created but not started. Neither may reach the service or the receiver.
    void nullHandlesAndAnUnstartedInstanceTouchNothing()
    {
        SpeechReceiver receiver;
        const char pcm[4] = {1, 2, 3, 4};
        m_plugin.destroyInst(nullptr);
        m_plugin.start(nullptr, QStringLiteral("en-US"), Recognition);
        m_plugin.writeData(nullptr, pcm, sizeof pcm);
        m_plugin.stop(nullptr);
        m_plugin.connectCallback(nullptr, QStringLiteral("sg_engineDisconnect()"), &receiver,
                                 QStringLiteral("slotengineDisconnect()"));

        const int connections = m_service.connectionCount();
        void *instance = m_plugin.createInst(m_service.key(), m_service.url());
        QVERIFY(instance);
        // A null receiver with a valid instance is a case of its own, separate from the null
        // handles above.
        m_plugin.connectCallback(instance, QStringLiteral("sg_engineDisconnect()"), nullptr,
                                 QStringLiteral("slotengineDisconnect()"));
        m_plugin.connectAll(instance, &receiver);
        m_plugin.writeData(instance, pcm, sizeof pcm);
        m_plugin.stop(instance);
        m_plugin.destroyInst(instance);
        QTest::qWait(kQuietMs);
        // Creating, connecting, writing, stopping and destroying open no connection; that is left
        // to start.
        QCOMPARE(m_service.connectionCount(), connections);
        QCOMPARE(receiver.lines, QStringList());
    }

    void stopTwiceStopsOnce()
    {
        LogCapture log;
        SpeechReceiver receiver;
        const int before = m_service.sessions().size();
        void *instance = open(QStringLiteral("en-US"), Transcription, &receiver);
        // The start has to be delivered before the stop, because signals are held back afterwards
        // and the "session" line expected below could be missing.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.sessionIds.size(), 1, 5000);
        m_plugin.push(instance, 3200);
        m_plugin.stop(instance);
        m_plugin.stop(instance);
        // The size is checked first so that last() refers to this test's session and not to a
        // closed one from an earlier test.
        QVERIFY(m_service.waitFor([before](const QList<SpeechSession> &s) {
            return s.size() > before && s.last().closed;
        }));
        QTest::qWait(kQuietMs);

        // The program stopped it: the session's end is not reported back.
        QCOMPARE(receiver.disconnects, 0);
        QCOMPARE(receiver.lines, QStringList{"session"});
        QCOMPARE(countOf(log.messages(), QStringLiteral("stop recognition")), 1);
        QCOMPARE(countOf(log.messages(), QStringLiteral("stop pushing")), 1);
        QCOMPARE(countOf(log.messages(), QStringLiteral("m_Conversationscriber SessionStopped")), 0);
        const QList<SpeechSession> sessions = m_service.sessions();
        QCOMPARE(sessions.size(), before + 1);
        QCOMPARE(sessions.last().stopMessages, 1);
        // The audio written before the stop must all reach the service ahead of the stop message:
        // five blocks of 640 bytes.
        QCOMPARE(sessions.last().bytesAtStop, qint64(3200));
        m_plugin.writeData(instance, "\0\0", 2); // after the end: nothing, no failure
    }

    void resultsAfterStopAreNotEmitted()
    {
        // The service answers only at the session's end, which only the plugin's stop brings:
        // its stop message or the end of the stream it closes, whichever arrives first. The
        // results reach the plugin after its stop, however long this thread waits to stop.
        SpeechScript script;
        script.resultsAfterStop = true;
        script.phrases = {phrase(0, 6400, {"late"}, "too late", "en-US")};
        m_service.setScript(script);
        SpeechReceiver receiver;
        const int before = m_service.sessions().size();
        void *instance = open(QStringLiteral("en-US"), Recognition, &receiver);
        m_plugin.push(instance, 6400);
        // Waits until the whole phrase has arrived, so the results are missing later because of
        // the stop and not because audio was.
        QVERIFY(m_service.waitFor([before](const QList<SpeechSession> &s) {
            return s.size() > before && s.last().bytes == 6400;
        }));
        m_plugin.stop(instance);
        QVERIFY(m_service.waitFor([](const QList<SpeechSession> &s) { return s.last().closed; }));
        QTest::qWait(kQuietMs);

        QCOMPARE(receiver.results.size(), 0);
        QCOMPARE(receiver.disconnects, 0);
        // The service did answer, before it ended the session, whether the stop or the end of
        // the stream (closed by the stop on a pool thread) reached it first.
        const SpeechSession session = m_service.sessions().last();
        const QStringList sent = session.sent;
        // indexOf gives -1 for an entry that is missing, which would pass as earlier than
        // "session.stopped"; hence the first condition. Without this check the test would also
        // pass if the service had sent no result at all.
        QVERIFY2(sent.indexOf("recognized") >= 0 && sent.indexOf("recognized") < sent.indexOf("session.stopped"),
                 qPrintable(QStringLiteral("sent %1, received %2").arg(sent.join(','), session.received.join(','))));
    }

    // Stops an instance while the global pool cannot run its close job, destroys it, and only then
    // lets the pool go on.
    void destroyingAnInstanceWaitsForItsPendingCloseJob()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int maxThreads = pool->maxThreadCount();
        // With a single thread, one blocking job is enough to hold up whatever is queued after it.
        // The old limit is put back at the end, as the pool belongs to the whole process.
        pool->setMaxThreadCount(1);
        QSemaphore busy;
        QSemaphore release;
        pool->start(QRunnable::create([&busy, &release] {
            busy.release();
            release.acquire();
        }));
        // Makes sure the blocker already occupies the thread; otherwise the close job could get in
        // first.
        QVERIFY(busy.tryAcquire(1, 5000));

        SpeechReceiver receiver;
        void *instance = open(QStringLiteral("en-US"), Recognition, &receiver);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.sessionIds.size(), 1, 5000);
        m_plugin.push(instance, 3200);
        // The close job queues behind the busy pool thread; the instance goes meanwhile.
        m_plugin.stop(instance);
        QElapsedTimer clock;
        clock.start();
        // The blocker is released only after this call, so destroying must not depend on the pool
        // thread becoming free.
        destroy(instance);
        QVERIFY(clock.elapsed() < 5000);

        release.release();
        // Lets anything still queued run after the instance is gone. It also keeps the two
        // semaphores alive until the blocker, which refers to them, has finished.
        QVERIFY(pool->waitForDone(5000));
        pool->setMaxThreadCount(maxThreads);
    }

    void unreachableOrSilentServiceEndsInErrorAndDisconnect_data()
    {
        QTest::addColumn<QString>("service");
        QTest::newRow("nothing listens") << "closed port";
        QTest::newRow("silent service") << "silent";
        QTest::newRow("connection dropped at once") << "drop";
        QTest::newRow("connection dropped mid-stream") << "drop later";
    }

    // Four ways of losing the service must look the same to the program: one error with code 2,
    // then two disconnects.
    void unreachableOrSilentServiceEndsInErrorAndDisconnect()
    {
        QFETCH(QString, service);
        QString region = m_service.url();
        SpeechScript script;
        if (service == QLatin1String("closed port")) {
            // Listening lets the system pick a free port, and leaving this block closes it again,
            // so the URL points to a port where nothing listens.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            region = QStringLiteral("ws://127.0.0.1:%1/speech").arg(probe.serverPort());
        }
        script.silent = service == QLatin1String("silent");
        script.closeAtOnce = service == QLatin1String("drop");
        // Half of the 3200 bytes pushed below, so the connection breaks with audio still under
        // way.
        if (service == QLatin1String("drop later"))
            script.dropAtBytes = 1600;
        m_service.setScript(script);

        SpeechReceiver receiver;
        QElapsedTimer clock;
        clock.start();
        void *instance = open(QStringLiteral("en-US"), Recognition, &receiver, QString(), region);
        QVERIFY2(clock.elapsed() < 7000, "start returns within the connection time-out");
        m_plugin.push(instance, 3200);
        // Longer than the default wait, as a silent service gives no sign and the plug-in has to
        // give up by itself.
        QVERIFY(receiver.waitForDisconnects(2, 15000));
        QTest::qWait(kQuietMs);

        const QString prefix = QStringLiteral("ErrorCode=2, Details=");
        QCOMPARE(receiver.errors.size(), 1);
        // The wording depends on the kind of failure, so only the prefix is fixed, and more than
        // 10 characters of detail must follow it.
        QVERIFY2(receiver.errors.first().startsWith(prefix) && receiver.errors.first().size() > prefix.size() + 10,
                 qPrintable(receiver.errors.first()));
        QStringList lines = receiver.lines;
        lines.removeAll(QStringLiteral("session"));
        QCOMPARE(lines, (QStringList{"error " + receiver.errors.first(), "disconnect", "disconnect"}));
    }

    void stopAndDestroyReturnAtOnceWhenTheServiceIsSilent()
    {
        SpeechScript script;
        script.silent = true;
        m_service.setScript(script);
        SpeechReceiver receiver;
        const int before = m_service.sessions().size();
        void *instance = open(QStringLiteral("en-US"), Recognition, &receiver);
        QVERIFY(m_service.waitForSessions(before + 1));
        // Starts before the stop and is judged after the session has closed, so it covers both
        // calls and the time-out that ends the session.
        MissedTicks ticks;
        m_plugin.stop(instance);
        destroy(instance);
        // The silent service never ends it: the stop time-out does, away from this thread.
        QVERIFY(m_service.waitFor([before](const QList<SpeechSession> &s) { return s.at(before).closed; }, 15000));
        QVERIFY2(ticks.longestMiss() < 50, qPrintable(ticks.describe()));
        QTest::qWait(kQuietMs);
        // The silent service announced no session, and the end forced by the time-out must not be
        // reported for a destroyed instance.
        QCOMPARE(receiver.lines, QStringList());
        // Destroying right after the stop must not send a second stop message.
        QCOMPARE(m_service.sessions().at(before).stopMessages, 1);
    }

    // The shut-down's join: the sessions of destroyed instances, which a silent service
    // never ends, end by their stop time-out within the bound; those that outlast it, or all
    // of them with no time left, are ended at once. Either way nothing is left running when it
    // returns, which its log lines show at that moment, and every connection goes.
    void joinEndsTheSessionsStillEnding_data()
    {
        QTest::addColumn<int>("stopTimeoutMs"); // 0: the plug-in's own
        QTest::addColumn<int>("boundMs");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("sessions that end by their stop time-out within the bound")
            << 0 << 6000 << "did not answer the stop within";
        QTest::newRow("sessions that outlast the bound")
            << kStopTimeoutNeverMs << 1000 << "speech sessions: 2 did not end within 1000 ms, ending them now";
        QTest::newRow("no time left") << kStopTimeoutNeverMs << 0
                                      << "speech sessions: 2 did not end within 0 ms, ending them now";
    }
    void joinEndsTheSessionsStillEnding()
    {
        QFETCH(int, stopTimeoutMs);
        QFETCH(int, boundMs);
        QFETCH(QString, logLine);
        m_plugin.setStopTimeout(stopTimeoutMs);
        const auto restore = qScopeGuard([this] { m_plugin.setStopTimeout(0); });
        SpeechScript script;
        script.silent = true;
        m_service.setScript(script);
        LogCapture log;
        const int before = m_service.sessions().size();
        // One session of each mode, as the join has to cover both kinds. Destroying them below
        // does not end them, since the service stays silent.
        void *first = open(QStringLiteral("en-US"), Recognition, nullptr);
        void *second = open(QStringLiteral("en-US"), Transcription, nullptr);
        QVERIFY(m_service.waitForSessions(before + 2));
        destroy(first);
        destroy(second);
        QCOMPARE(m_plugin.joinEndingSessions(boundMs), 0);
        // Judged as the join returns: a join that did not wait would leave both lines to come.
        const int ends = countOf(log.messages(), logLine);
        // The bound decides the outcome. With 0 and 6000 each session ends by its own time-out and
        // logs a line, so two are expected; with ten minutes and 1000 the join gives up waiting
        // and logs one line for both sessions.
        const bool forced = boundMs < stopTimeoutMs;
        QVERIFY2(ends == (forced ? 1 : 2), qPrintable(log.messages().join('\n')));
        QCOMPARE(countOf(log.messages(), QStringLiteral("did not end within")), forced ? 1 : 0);
        QVERIFY(m_service.waitFor([before](const QList<SpeechSession> &s) {
            return s.at(before).closed && s.at(before + 1).closed;
        }, 10000));
        // With no time allowed, a second join can find nothing left to end.
        QCOMPARE(m_plugin.joinEndingSessions(0), 0);
    }

    // The last resort, for a host that never joins: when its application object goes, the
    // plug-in joins the session still ending. It ends by its stop time-out, which it logs, and
    // closes its connection with the service before the process ends, rather than dropping it.
    void theApplicationsEndJoinsTheSessionsStillEnding()
    {
        SpeechScript script;
        // The session starts normally, but the stop gets no answer, so the host quits with the
        // session still ending.
        script.stopReplyDelayMs = -1;
        m_service.setScript(script);
        const int before = m_service.sessions().size();
        QProcess host;
        // The plug-in's log lines are looked for in the host's output, whichever stream they were
        // written to.
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(QStringLiteral(NERBO_SPEECHEXIT_PROBE), {m_service.key(), m_service.url()});
        // Longer than the 30 seconds after which the host gives up by itself, so a session that
        // never starts shows as exit code 3 and not as a time-out here.
        QVERIFY2(host.waitForFinished(60000), "the host ends");
        const QString output = QString::fromUtf8(host.readAll());
        QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0,
                 qPrintable(QStringLiteral("exit %1/%2: %3").arg(host.exitStatus()).arg(host.exitCode()).arg(output)));
        QVERIFY2(output.contains(QStringLiteral("did not answer the stop within")), qPrintable(output));
        QVERIFY(m_service.waitFor([before](const QList<SpeechSession> &s) {
            return s.size() > before && s.at(before).closed;
        }));
        const SpeechSession session = m_service.sessions().at(before);
        QCOMPARE(session.stopMessages, 1);
        // Tells a connection closed by the plug-in from one that merely broke when the process
        // ended.
        QVERIFY(session.closedByClient);
    }

    // The region or the languages are unusable in each row, so start has to refuse before it
    // connects.
    void failedStartIsReportedAndLeavesNothingRunning_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("languages");
        QTest::newRow("region that is not a region name") << "west/../europe" << "en-US";
        QTest::newRow("websocket URL on another host") << "ws://198.51.100.7/speech" << "en-US";
        QTest::newRow("unusable language code") << QString() << "en US";
    }

    void failedStartIsReportedAndLeavesNothingRunning()
    {
        QFETCH(QString, region);
        QFETCH(QString, languages);
        LogCapture log;
        SpeechReceiver receiver;
        const int connections = m_service.connectionCount();
        // The slots are connected after start, as the program does: the report still arrives.
        void *instance = open(languages, Recognition, &receiver, QString(), region);
        // One disconnect, not two as after a running session: no session existed whose end could
        // be reported as well.
        QVERIFY(receiver.waitForDisconnects(1));
        QTest::qWait(kQuietMs);

        QCOMPARE(receiver.lines.size(), 2);
        QVERIFY2(receiver.lines.first().startsWith(QStringLiteral("error ErrorCode=4, Details=")),
                 qPrintable(receiver.lines.first()));
        QCOMPARE(receiver.lines.last(), QStringLiteral("disconnect"));
        // The instance stays usable as a handle after the failed start; writing and stopping must
        // find no session to act on, which the absent log lines confirm.
        m_plugin.writeData(instance, "\0\0", 2);
        m_plugin.stop(instance);
        QCOMPARE(countOf(log.messages(), QStringLiteral("stop recognition")), 0);
        QCOMPARE(countOf(log.messages(), QStringLiteral("stop pushing")), 0);
        // The refusal must come from the plug-in itself, without a connection to the service.
        QCOMPARE(m_service.connectionCount(), connections);
    }

    void startWhileRunningChangesNothing()
    {
        LogCapture log;
        SpeechReceiver receiver;
        const int before = m_service.sessions().size();
        void *instance = open(QStringLiteral("en-US"), Recognition, &receiver);
        // Differs from the first start in both languages and mode, so whichever of them took
        // effect would show in the session below.
        m_plugin.start(instance, QStringLiteral("fr-FR,de-DE"), Transcription);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.sessionIds.size(), 1, 5000);
        QTest::qWait(kQuietMs);

        const QList<SpeechSession> sessions = m_service.sessions();
        QCOMPARE(sessions.size(), before + 1);
        QCOMPARE(sessions.last().language, QStringLiteral("en-US"));
        QCOMPARE(sessions.last().mode, QStringLiteral("recognition"));
        // The first start logs this line once; a second one would mean the repeated call got as
        // far as handling its languages.
        QCOMPARE(countOf(log.messages(), QStringLiteral("my lang is")), 1);
    }
};

NERBO_TEST_MAIN(TestVorxMicrosoft)
#include "tst_vorx_microsoft.moc"
