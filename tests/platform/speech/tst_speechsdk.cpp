/*
 * Runs the recognisers over a push stream against a scripted speech service and checks both ends
 * of the exchange. A test sets a SpeechScript, connects an EventLog before the start and pushes
 * bytes; the session sends them on, and the service's answers come back as recogniser events,
 * which the log keeps as lines. The service records each session, so a test can also see what
 * arrived there and in which order. One service is shared by the tests, so they find their own
 * session by its index or as the last one, and the script is reset before each run.
 */
#include "platform/speech/AudioConfig.h"
#include "platform/speech/EndingSessions.h"
#include "platform/speech/RecognizerBase.h"
#include "platform/speech/SessionBackend.h"
#include "platform/speech/SpeechConfig.h"
#include "platform/speech/SpeechEndpoint.h"
#include "support/LogCapture.h"
#include "support/MissedTicks.h"
#include "support/TestMain.h"
#include "support/speech/TestSpeechService.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>

using namespace nerbo::speech;

namespace {

// Turns a recogniser's events into lines, from whichever thread raises them.
class EventLog
{
public:
    // The interim and final signals are passed in because the two recogniser types name them
    // differently, Recognizing and Recognized or Transcribing and Transcribed. Connect before
    // starting, or the first events may be missed. The handlers hold a pointer to the log, so it
    // has to outlive the recogniser; the tests declare it first for that.
    template <typename Recognizer>
    void listen(Recognizer &recognizer, EventSignal<RecognitionEventArgs> &interim,
                EventSignal<RecognitionEventArgs> &final)
    {
        interim.connect([this](const RecognitionEventArgs &args) { add("interim " + describe(args)); });
        final.connect([this](const RecognitionEventArgs &args) { add("final " + describe(args)); });
        recognizer.Canceled.connect([this](const CancellationEventArgs &args) {
            add(QStringLiteral("canceled %1 %2").arg(int(args.reason)).arg(int(args.errorCode)));
        });
        recognizer.SessionStarted.connect([this](const SessionEventArgs &) { add(QStringLiteral("started")); });
        recognizer.SessionStopped.connect([this](const SessionEventArgs &) { add(QStringLiteral("stopped")); });
    }

    QStringList lines() const
    {
        QMutexLocker lock(&m_lock);
        return m_lines;
    }
    // Holds one entry for each line, in the same order, because add() appends to both lists under
    // one lock. The first entry is therefore the thread that raised the first event.
    QList<QThread *> threads() const
    {
        QMutexLocker lock(&m_lock);
        return m_threads;
    }
    // Succeeds at once if the line is already there, and needs the whole line to match. It polls
    // with qWait, so this thread goes on handling its own events meanwhile. The last look catches
    // a line that came just as the time ran out.
    bool waitFor(const QString &line, int timeoutMs = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (!lines().contains(line) && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return lines().contains(line);
    }

private:
    // Gives reason, text, offset+duration, language and speaker, such as "3 ein Satz 0+1000000
    // [de-DE] <Guest-3>". The brackets keep an empty language or speaker visible.
    static QString describe(const RecognitionEventArgs &args)
    {
        const RecognitionResult &r = args.result;
        return QStringLiteral("%1 %2 %3+%4 [%5] <%6>")
            .arg(int(r.reason))
            .arg(QString::fromStdString(r.text))
            .arg(r.offset)
            .arg(r.duration)
            .arg(QString::fromStdString(r.language), QString::fromStdString(r.speakerId));
    }
    void add(const QString &line)
    {
        QMutexLocker lock(&m_lock);
        m_lines.append(line);
        m_threads.append(QThread::currentThread());
    }

    // Guards both lists, which session threads fill while the test thread reads them. It is
    // mutable so that the const readers can lock it.
    mutable QMutex m_lock;
    QStringList m_lines;
    QList<QThread *> m_threads;
};

// Describes a phrase by the bytes of the audio it spans. Language and speaker are the same for
// each phrase, so tests can expect them as fixed texts.
SpeechPhrase phrase(qint64 from, qint64 to, const QStringList &interims, const QString &text)
{
    SpeechPhrase p;
    p.fromByte = from;
    p.toByte = to;
    p.interims = interims;
    p.text = text;
    p.language = QStringLiteral("de-DE");
    p.speaker = QStringLiteral("Guest-3");
    return p;
}

// A stop time-out no session reaches within a test's waits.
constexpr int kStopTimeoutNeverMs = 10 * 60 * 1000;

// Sends silence, since what is recognised comes from the script and just the number of bytes
// counts. A failing QVERIFY in here returns from this helper alone: the failure is recorded, but
// the calling test runs on.
void push(PushAudioInputStream &stream, int bytes)
{
    const QByteArray silence(bytes, '\0');
    QVERIFY(stream.write(reinterpret_cast<const uint8_t *>(silence.constData()), uint32_t(silence.size())));
}

} // namespace

// The speech SDK stand-in against the scripted speech service: what the plug-in's worker
// relies on.
class TestSpeechSdk : public QObject
{
    Q_OBJECT
private:
    TestSpeechService m_service;

    // A null region means the shared service, while an empty but non-null one would be passed on
    // as it is. The key is that of the shared service in either case, so another service has to be
    // given the same key.
    std::shared_ptr<SpeechConfig> config(const QString &region = QString()) const
    {
        auto result = SpeechConfig::fromSubscription(m_service.key().toStdString(),
                                                     (region.isNull() ? m_service.url() : region).toStdString());
        result->setSpeechRecognitionLanguage("de-DE");
        return result;
    }

    // A recogniser on the stream whose session has started, its events in log; null when
    // it did not start.
    std::shared_ptr<SpeechRecognizer> startedRecognizer(const std::shared_ptr<PushAudioInputStream> &stream,
                                                        EventLog &log) const
    {
        auto recognizer = SpeechRecognizer::fromConfig(config(), AudioConfig::fromStreamInput(stream));
        log.listen(*recognizer, recognizer->Recognizing, recognizer->Recognized);
        // The log is already connected here, so the event that reports the start cannot slip past
        // the wait.
        if (!recognizer->startContinuousRecognition().ok() || !log.waitFor(QStringLiteral("started")))
            return nullptr;
        return recognizer;
    }

private slots:
    void initTestCase() { QVERIFY(m_service.start()); }
    // Runs before each test function and each data row. Releasing the handshakes matters when an
    // earlier row failed while holding them, as the next session would otherwise not open.
    void init()
    {
        m_service.setScript(SpeechScript());
        m_service.releaseHandshakes();
    }

    void propertiesAreReadBackByIdAndName()
    {
        auto speech = SpeechConfig::fromSubscription("k", "r");
        speech->setProperty(PropertyId::LanguageIdMode, "Continuous");
        speech->setSpeechRecognitionLanguage("en-GB");
        // Set by id and read by name: both lead to the same entry.
        QCOMPARE(speech->getProperty("SpeechServiceConnection_LanguageIdMode"), std::string("Continuous"));
        QCOMPARE(speech->getProperty(PropertyId::LanguageIdMode), std::string("Continuous"));
        QCOMPARE(speech->getProperty(PropertyId::RecognitionLanguage), std::string("en-GB"));
        // A property that was not set, or a name that is not known, reads as an empty string and
        // not as an error.
        QCOMPARE(speech->getProperty(PropertyId::SegmentationStrategy), std::string());
        QCOMPARE(speech->getProperty("no such property"), std::string());
    }

    void regionPicksTheEndpoint_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("local ws URL") << "ws://127.0.0.1:4711/speech" << "ws://127.0.0.1:4711/speech";
        QTest::newRow("local wss URL") << "wss://127.0.0.1/speech?x=1" << "wss://127.0.0.1/speech?x=1";
        // Built from the pattern the code itself uses, so this row checks that the name is filled
        // in and not how the address is spelled.
        QTest::newRow("region name") << "westeurope" << speechEndpointPattern().arg("westeurope");
        QTest::newRow("ws URL on another host") << "ws://192.0.2.1/speech" << QString();
        QTest::newRow("local URL with user info") << "ws://user@127.0.0.1/speech" << QString();
        // The name goes into the endpoint pattern, so characters that could change the path or the
        // host, such as a slash or '#', have to be refused.
        QTest::newRow("name with a path") << "west/../europe" << QString();
        QTest::newRow("name with a host") << "evil.example#" << QString();
        QTest::newRow("empty") << "" << QString();
    }

    void regionPicksTheEndpoint()
    {
        QFETCH(QString, region);
        QFETCH(QString, endpoint);
        QString error;
        const QUrl url = speechEndpoint(region, &error);
        // A refused region gives an empty URL, whose text is empty as well.
        QCOMPARE(url.toString(), endpoint);
        // An error is set exactly when no endpoint comes back, never together with one.
        QCOMPARE(error.isEmpty(), !endpoint.isEmpty());
    }

    void eventsFollowTheAudioOnAThreadOfTheStandIn_data()
    {
        QTest::addColumn<bool>("transcriber");
        QTest::newRow("speech recogniser") << false;
        QTest::newRow("conversation transcriber") << true;
    }

    void eventsFollowTheAudioOnAThreadOfTheStandIn()
    {
        QFETCH(bool, transcriber);
        SpeechScript script;
        // The second phrase spans 3200 to 9600, but the test pushes 6400 bytes in all, so the
        // stream ends in the middle of it.
        script.phrases = {phrase(0, 3200, {"ein"}, "ein Satz"), phrase(3200, 9600, {"zw"}, "zweiter")};
        m_service.setScript(script);
        auto stream = PushAudioInputStream::create(AudioStreamFormat::getDefaultInputFormat());
        auto audio = AudioConfig::fromStreamInput(stream);
        EventLog log;
        std::shared_ptr<SpeechRecognizer> recognizer;
        std::shared_ptr<ConversationTranscriber> conversation;
        if (transcriber) {
            conversation = ConversationTranscriber::fromConfig(config(), audio);
            log.listen(*conversation, conversation->Transcribing, conversation->Transcribed);
            QVERIFY(conversation->startTranscribing().ok());
        } else {
            recognizer = SpeechRecognizer::fromConfig(config(), audio);
            log.listen(*recognizer, recognizer->Recognizing, recognizer->Recognized);
            QVERIFY(recognizer->startContinuousRecognition().ok());
        }
        push(*stream, 3200);
        push(*stream, 3200);
        // Closing flushes the phrase under way, then ends the session.
        stream->close();
        // A closed stream takes no more audio and says so through its result.
        QVERIFY(!stream->write(reinterpret_cast<const uint8_t *>("\0\0"), 2));
        QVERIFY(log.waitFor(QStringLiteral("stopped")));

        // Only transcriber results carry the speaker the service names.
        const QString speaker = transcriber ? QStringLiteral("Guest-3") : QString();
        // 3200 bytes are 100 ms or 1000000 ticks, so a tick is 100 ns. The single interim covers
        // half its phrase: 1600 of 3200 bytes make 500000 ticks, and 3200 of 6400 bytes make
        // 1000000. Offsets count from the start of the stream, so the second phrase begins at
        // 1000000.
        const QStringList expected{
            QStringLiteral("started"),
            QStringLiteral("interim 2 ein 0+500000 [de-DE] <%1>").arg(speaker),
            QStringLiteral("final 3 ein Satz 0+1000000 [de-DE] <%1>").arg(speaker),
            QStringLiteral("interim 2 zw 1000000+1000000 [de-DE] <%1>").arg(speaker),
            // Cut at the end of the stream: 6400 of its 9600 bytes arrived.
            QStringLiteral("final 3 zweiter 1000000+1000000 [de-DE] <%1>").arg(speaker),
            QStringLiteral("stopped"),
        };
        QCOMPARE(log.lines(), expected);
        // Handlers run on the session's thread, not on the one that started it, so what they share
        // with the owner needs a lock.
        for (QThread *thread : log.threads()) {
            QVERIFY(thread != QThread::currentThread());
            QCOMPARE(thread->objectName(), QStringLiteral("speech-session"));
        }
        QCOMPARE(m_service.sessions().last().endOfStream, true);
    }

    // A stop from the owner's thread, or the recogniser's destruction, returns at once and
    // mutes the session: nothing follows, however late the service answers the stop or
    // whether it answers at all. The session then ends with the service by itself, within the
    // stop time-out, and its thread with it. Judged by the ticks this thread misses while the
    // service holds its answer: a stop that waited would miss them all.
    void stopAndDestructionReturnAtOnceAndTheSessionEndsByItself_data()
    {
        // A delay of -1 means that the service does not answer the stop at all, so the session can
        // end by its time-out alone.
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<int>("stopReplyDelayMs");
        QTest::newRow("stopped, the stop answered at once") << false << 0;
        QTest::newRow("stopped, the stop answered 2.5 s late") << false << 2500;
        QTest::newRow("stopped, the stop never answered") << false << -1;
        QTest::newRow("destroyed, the stop answered 2.5 s late") << true << 2500;
        QTest::newRow("destroyed, the stop never answered") << true << -1;
    }
    void stopAndDestructionReturnAtOnceAndTheSessionEndsByItself()
    {
        QFETCH(bool, destroy);
        QFETCH(int, stopReplyDelayMs);
        SpeechScript script;
        script.stopReplyDelayMs = stopReplyDelayMs;
        m_service.setScript(script);
        auto stream = PushAudioInputStream::create(nullptr);
        EventLog log;
        auto recognizer = startedRecognizer(stream, log);
        QVERIFY(recognizer);
        // Taken while the log holds the start event, which the session's own thread raised. It is
        // followed below to see that thread finish.
        QThread *sessionThread = log.threads().first();
        const int index = m_service.sessions().size() - 1;

        MissedTicks ticks;
        if (destroy) {
            recognizer.reset();
        } else {
            recognizer->stopContinuousRecognition();
            // Stopping twice is allowed; the count of stop messages at the end shows that the
            // service hears of it once.
            recognizer->stopContinuousRecognition();
        }
        // In the rows without an answer the connection closes when the stop time-out runs out, so
        // the wait has to be longer than that.
        QVERIFY(m_service.waitFor([index](const QList<SpeechSession> &s) { return s.at(index).closed; },
                                  RecognitionSession::StopTimeoutMs + 10000));
        QVERIFY2(ticks.longestMiss() < 50, qPrintable(ticks.describe()));
        // With the recogniser gone, nothing here keeps the thread object alive, so its pointer is
        // not used and the number of sessions still ending is polled instead. With the recogniser
        // alive the thread can be asked directly.
        if (destroy)
            QTRY_COMPARE_WITH_TIMEOUT(EndingSessions::running(), 0, 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(sessionThread->isFinished(), 10000);
        // Leaves time for an event that wrongly got through to reach the log before the lines are
        // compared.
        QTest::qWait(200);
        QCOMPARE(log.lines(), QStringList{"started"});
        const SpeechSession session = m_service.sessions().at(index);
        QCOMPARE(session.stopMessages, 1);
        QCOMPARE(EndingSessions::join(0), 0);
    }

    // A stop from a handler, on the session's own thread, mutes nothing: the session ends with
    // the service and its session stopped still arrives.
    void aStopFromAHandlerStillRaisesSessionStopped()
    {
        auto stream = PushAudioInputStream::create(nullptr);
        EventLog log;
        auto recognizer = SpeechRecognizer::fromConfig(config(), AudioConfig::fromStreamInput(stream));
        log.listen(*recognizer, recognizer->Recognizing, recognizer->Recognized);
        // A plain pointer, because a shared one captured in the handler would make the recogniser
        // keep itself alive through its own signal.
        SpeechRecognizer *stopped = recognizer.get();
        recognizer->SessionStarted.connect([stopped](const SessionEventArgs &) { stopped->stopContinuousRecognition(); });
        // The index the new session will get. The wait below checks the size first, since the
        // session may not be in the list yet and at() must not go past the end.
        const int before = m_service.sessions().size();
        QVERIFY(recognizer->startContinuousRecognition().ok());
        if (!log.waitFor(QStringLiteral("stopped"))) {
            // Its session thread is stuck inside the handler, and the destructor would wait for
            // it: left alive, so that the failure ends the test.
            new std::shared_ptr<SpeechRecognizer>(std::move(recognizer));
            QFAIL(qPrintable(QStringLiteral("no session stopped after a stop from a handler: ") + log.lines().join('|')));
        }
        QCOMPARE(log.lines(), (QStringList{"started", "stopped"}));
        QVERIFY(m_service.waitFor([before](const QList<SpeechSession> &s) { return s.size() > before && s.at(before).closed; }));
        const SpeechSession session = m_service.sessions().at(before);
        QCOMPARE(session.stopMessages, 1);
        // The client closes the connection once the stop is answered; it does not leave that to
        // the service.
        QVERIFY(session.closedByClient);
        QTRY_VERIFY_WITH_TIMEOUT(log.threads().first()->isFinished(), 10000);
    }

    // Audio pushed after a stop, or after the recogniser went, is never sent, and the session's
    // end says how much of it it dropped, even when the stream is closed meanwhile. The session
    // ends when its service goes, long after the push; no stop time-out could end it before.
    void audioPushedAfterTheStopIsCountedAsNotSent_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stopped") << false;
        QTest::newRow("destroyed") << true;
    }
    void audioPushedAfterTheStopIsCountedAsNotSent()
    {
        QFETCH(bool, destroy);
        RecognitionSession::setStopTimeoutForTesting(kStopTimeoutNeverMs);
        // Runs on each way out of the test, a failed QVERIFY included, as that is a plain return.
        // Without it the long time-out would carry over into the tests that follow.
        const auto restore = qScopeGuard([] { RecognitionSession::setStopTimeoutForTesting(0); });
        // A service of its own, because the test shuts it down half-way while the shared one has
        // to serve the later tests.
        TestSpeechService service;
        QVERIFY(service.start());
        // config() hands out the key of the shared service, so this one must accept the same key.
        service.setKey(m_service.key());
        SpeechScript script;
        script.stopReplyDelayMs = -1;
        service.setScript(script);
        LogCapture messages;
        auto stream = PushAudioInputStream::create(nullptr);
        EventLog log;
        auto recognizer = SpeechRecognizer::fromConfig(config(service.url()), AudioConfig::fromStreamInput(stream));
        log.listen(*recognizer, recognizer->Recognizing, recognizer->Recognized);
        QVERIFY(recognizer->startContinuousRecognition().ok());
        QVERIFY(log.waitFor(QStringLiteral("started")));
        QThread *sessionThread = log.threads().first();
        push(*stream, 3200);
        // value(0) gives an empty session while the list is still empty, where at(0) would be out
        // of range. Waiting until the 3200 bytes have arrived keeps them apart from the audio
        // pushed after the stop.
        QVERIFY(service.waitFor([](const QList<SpeechSession> &s) { return s.value(0).bytes == 3200; }));

        if (destroy)
            recognizer.reset();
        else
            recognizer->stopContinuousRecognition();
        // The stop reached the service: the session waits for its answer from now on.
        QVERIFY(service.waitFor([](const QList<SpeechSession> &s) { return s.at(0).stopMessages == 1; }));
        // At 32 bytes a millisecond these are 200 ms, the amount the log message has to name. The
        // 3200 bytes sent before must not be counted in it.
        push(*stream, 6400);
        stream->close();
        // The stop is never answered and the time-out is far off, so losing the connection is what
        // ends the session here.
        service.stop();
        if (destroy)
            QTRY_COMPARE_WITH_TIMEOUT(EndingSessions::running(), 0, 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(sessionThread->isFinished(), 10000);
        QVERIFY2(messages.contains(QStringLiteral("speech session: 6400 bytes (200 ms) of audio were not sent")),
                 qPrintable(messages.messages().filter(QStringLiteral("speech session")).join('\n')));
        const SpeechSession session = service.sessions().at(0);
        QCOMPARE(session.bytes, qint64(3200));
        // Same as the total, so no audio followed the stop message. The end of the stream was not
        // reported either, although the stream was closed.
        QCOMPARE(session.bytesAtStop, qint64(3200));
        QVERIFY(!session.endOfStream);
        QCOMPARE(log.lines(), QStringList{"started"});
        QCOMPARE(EndingSessions::join(0), 0);
    }

    // The service cancels and then says nothing: the session ends at the cancellation, and the
    // connection goes with it. No stop time-out could end it meanwhile.
    void aLoneCancellationEndsTheSession()
    {
        RecognitionSession::setStopTimeoutForTesting(kStopTimeoutNeverMs);
        const auto restore = qScopeGuard([] { RecognitionSession::setStopTimeoutForTesting(0); });
        SpeechScript script;
        // Cancels without waiting for audio; the test pushes none.
        script.cancelAtBytes = 0;
        script.cancelAlone = true;
        m_service.setScript(script);
        auto stream = PushAudioInputStream::create(nullptr);
        EventLog log;
        auto recognizer = SpeechRecognizer::fromConfig(config(), AudioConfig::fromStreamInput(stream));
        log.listen(*recognizer, recognizer->Recognizing, recognizer->Recognized);
        QVERIFY(recognizer->startContinuousRecognition().ok());
        QVERIFY(log.waitFor(QStringLiteral("stopped")));
        QCOMPARE(log.lines(), (QStringList{"started",
                                           QStringLiteral("canceled %1 %2")
                                               .arg(int(CancellationReason::Error))
                                               .arg(int(CancellationErrorCode::ServiceError)),
                                           "stopped"}));
        QTRY_VERIFY_WITH_TIMEOUT(log.threads().first()->isFinished(), 10000);
        QVERIFY(m_service.waitFor([](const QList<SpeechSession> &s) { return s.last().closed; }));
        // The service sent no session.stopped, so the "stopped" line above was raised on the
        // client's side after the cancellation.
        QCOMPARE(m_service.sessions().last().sent, (QStringList{"session.started", "canceled"}));
        // The session also ends without asking the service to stop.
        QCOMPARE(m_service.sessions().last().stopMessages, 0);
    }

    // A service that answers only once the client ends the session holds its results until
    // then, and sends them ahead of the session's end, whichever ends it: the stop, after
    // which nothing reaches the listener, or the end of the stream, whose results arrive.
    void heldResultsGoOutAheadOfTheSessionsEnd_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QStringList>("lines");
        // The columns are what ends the session, the messages the service must have received, and
        // the lines the listener must have seen.
        QTest::newRow("the stop") << true << QStringList{"start", "stop"} << QStringList{"started"};
        QTest::newRow("the end of the stream")
            << false << QStringList{"start", "end"}
            << QStringList{"started", "interim 2 ho 0+500000 [de-DE] <>", "final 3 held 0+1000000 [de-DE] <>", "stopped"};
    }
    void heldResultsGoOutAheadOfTheSessionsEnd()
    {
        QFETCH(bool, stop);
        QFETCH(QStringList, received);
        QFETCH(QStringList, lines);
        SpeechScript script;
        script.resultsAfterStop = true;
        script.phrases = {phrase(0, 3200, {"ho"}, "held")};
        m_service.setScript(script);
        auto stream = PushAudioInputStream::create(nullptr);
        EventLog log;
        auto recognizer = startedRecognizer(stream, log);
        QVERIFY(recognizer);
        push(*stream, 3200);
        // The whole phrase has to be at the service before the session is ended, so that its
        // results are ready and held back.
        QVERIFY(m_service.waitFor([](const QList<SpeechSession> &s) { return s.last().bytes == 3200; }));
        if (stop)
            recognizer->stopContinuousRecognition();
        else
            stream->close();
        QVERIFY(m_service.waitFor([](const QList<SpeechSession> &s) { return s.last().closed; }));
        QTRY_VERIFY_WITH_TIMEOUT(log.threads().first()->isFinished(), 10000);

        const SpeechSession session = m_service.sessions().last();
        QCOMPARE(session.received, received);
        // The same in both rows: the service did send its results after the stop. The single
        // "started" line in that row therefore shows that they were muted, not that they were
        // missing.
        QCOMPARE(session.sent, (QStringList{"session.started", "recognizing", "recognized", "session.stopped"}));
        QCOMPARE(log.lines(), lines);
    }

    void pushedAudioGoesOutInChunksAndAheadOfTheStop()
    {
        auto stream = PushAudioInputStream::create(nullptr);
        EventLog log;
        const auto recognizer = startedRecognizer(stream, log);
        QVERIFY(recognizer);

        // Device frames of 20 ms, written every 10 ms.
        constexpr int Frames = 30;
        // 640 bytes at 32 bytes a millisecond are 20 ms, so the 30 frames make 19200 bytes or 600
        // ms of audio, pushed in roughly half that time or more.
        constexpr int FrameBytes = 640;
        QElapsedTimer pushing;
        pushing.start();
        for (int i = 0; i < Frames; ++i) {
            push(*stream, FrameBytes);
            QThread::msleep(10);
        }
        // Measured rather than assumed, because msleep may sleep longer than asked, and a longer
        // push allows more messages.
        const qint64 took = pushing.elapsed();
        recognizer->stopContinuousRecognition();
        QVERIFY(m_service.waitFor([](const QList<SpeechSession> &s) { return s.last().closed; }));

        const SpeechSession session = m_service.sessions().last();
        QCOMPARE(session.bytes, qint64(Frames * FrameBytes));
        // Equal to the total, so what was still waiting to be sent went out before the stop and
        // nothing was lost or came after it.
        QCOMPARE(session.bytesAtStop, qint64(Frames * FrameBytes));
        // One message an interval at most, and one each at the start and the stop.
        const qint64 most = took / SessionBackend::SendIntervalMs + 3;
        // With an interval of 100 ms, say, and 320 ms of pushing, the limit is 320 / 100 + 3 = 6.
        // The third extra message makes up for the division rounding down. Staying below the
        // number of frames shows that frames really were joined.
        QVERIFY2(session.audioMessages >= 1 && session.audioMessages <= most && session.audioMessages < Frames,
                 qPrintable(QStringLiteral("%1 messages in %2 ms").arg(session.audioMessages).arg(took)));
    }

    // The start returns before the service answers the handshake; the opening, or the
    // time-out of a handshake never answered, arrive as events afterwards.
    void startDoesNotWaitForTheConnection_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("the handshake is answered late") << true;
        QTest::newRow("the handshake is never answered") << false;
    }
    void startDoesNotWaitForTheConnection()
    {
        QFETCH(bool, answered);
        LogCapture messages;
        auto stream = PushAudioInputStream::create(nullptr);
        EventLog log;
        auto recognizer = SpeechRecognizer::fromConfig(config(), AudioConfig::fromStreamInput(stream));
        log.listen(*recognizer, recognizer->Recognizing, recognizer->Recognized);
        const int before = m_service.sessions().size();
        // Held before the start, so the connection cannot open early and the empty log checked
        // below does not depend on timing.
        m_service.holdHandshakes();
        QVERIFY(recognizer->startContinuousRecognition().ok());
        QCOMPARE(log.lines(), QStringList());
        // Pushed while connecting: kept, and sent once the session is open.
        push(*stream, 3200);
        if (answered) {
            // Keeps the connection waiting for a while, with the audio already pushed, before the
            // service may answer.
            QTest::qWait(200);
            m_service.releaseHandshakes();
            QVERIFY(log.waitFor(QStringLiteral("started")));
            stream->close();
            QVERIFY(log.waitFor(QStringLiteral("stopped")));
            QCOMPARE(log.lines(), (QStringList{"started", "stopped"}));
            QCOMPARE(m_service.sessions().size(), before + 1);
            // The audio pushed before the session was open has arrived in full.
            QCOMPARE(m_service.sessions().last().bytes, qint64(3200));
            QVERIFY(m_service.sessions().last().endOfStream);
            return;
        }
        // Waits for longer than the connection time-out, which is what ends this session.
        QVERIFY(log.waitFor(QStringLiteral("stopped"), RecognitionSession::ConnectTimeoutMs + 10000));
        m_service.releaseHandshakes();
        // What was pushed while connecting is dropped with the session, and said so.
        QVERIFY2(messages.contains(QStringLiteral("speech session: 3200 bytes (100 ms) of audio were not sent")),
                 qPrintable(messages.messages().join('\n')));
        // There is no "started" line, as the session never opened, yet "stopped" still follows the
        // cancellation. A listener can rely on it as the end in this case too.
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("canceled %1 %2")
                                               .arg(int(CancellationReason::Error))
                                               .arg(int(CancellationErrorCode::ConnectionFailure)),
                                           "stopped"}));
        recognizer.reset();
        QTest::qWait(300);
        // The handshake was released after the client had given up. The pause gives a late
        // connection time to show, and none may turn into a session.
        QCOMPARE(m_service.sessions().size(), before);
    }

    void aSecondStartFailsAtOnce()
    {
        auto stream = PushAudioInputStream::create(nullptr);
        auto recognizer = SpeechRecognizer::fromConfig(config(), AudioConfig::fromStreamInput(stream));
        QVERIFY(recognizer->startContinuousRecognition().ok());
        // Follows the first start directly, so the refusal cannot depend on the connection being
        // open. It comes back as the returned status.
        const Status again = recognizer->startContinuousRecognition();
        QCOMPARE(int(again.code), int(CancellationErrorCode::BadRequest));
    }

    void noCallbackRunsAfterTheRecogniserIsDestroyed()
    {
        // Many results in a burst, each handled slowly: the recogniser goes mid-burst.
        SpeechScript script;
        // 40 phrases of 160 bytes make the 6400 bytes pushed below. Each gives one interim and one
        // final result, so 80 calls in all, which at 20 ms each take at least 1.6 seconds.
        for (int i = 0; i < 40; ++i)
            script.phrases.append(phrase(i * 160, (i + 1) * 160, {"x"}, "y"));
        m_service.setScript(script);
        auto stream = PushAudioInputStream::create(nullptr);
        auto recognizer = SpeechRecognizer::fromConfig(config(), AudioConfig::fromStreamInput(stream));
        QElapsedTimer clock;
        clock.start();
        // Atomic because the session's thread writes them while this thread reads them.
        std::atomic<int> calls{0};
        std::atomic<qint64> lastStartMs{-1};
        const auto slow = [&](const RecognitionEventArgs &) {
            ++calls;
            lastStartMs = clock.elapsed();
            QThread::msleep(20);
        };
        recognizer->Recognizing.connect(slow);
        recognizer->Recognized.connect(slow);
        QVERIFY(recognizer->startContinuousRecognition().ok());
        push(*stream, 6400);
        // Two calls show that the burst is under way, with most of the 80 still to come.
        QTRY_VERIFY_WITH_TIMEOUT(calls >= 2, 5000);
        recognizer.reset();
        const qint64 destroyedMs = clock.elapsed();
        // Read after the destructor has returned. A call counts itself as its first step, so one
        // that starts later would raise the number during the pause below.
        const int callsAtDestruction = calls;
        QTest::qWait(300);
        QCOMPARE(calls.load(), callsAtDestruction);
        // Shows that the recogniser really went in the middle of the burst; had all 80 calls been
        // made, the check before would prove nothing.
        QVERIFY(calls < 80);
        // The last call had begun by the time the destructor returned.
        QVERIFY(lastStartMs <= destroyedMs);
        QVERIFY(stream->write(reinterpret_cast<const uint8_t *>("\0\0"), 2)); // the stream outlives it
    }
};

NERBO_TEST_MAIN(TestSpeechSdk)
#include "tst_speechsdk.moc"
