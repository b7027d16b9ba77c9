// The record player on the real multimedia back-end, playing into a private sound server.

#include "core/audio/AudioTranscoder.h"
#include "core/settings/VorxSetting.h"
#include "device/audio/AudioMediaManager.h"
#include "device/audio/MediaBackendWarmUp.h"
#include "platform/lame/WavHeader.h"
#include "support/LogCapture.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/pulse/PulseDaemon.h"

#include <QFile>
#include <QMediaPlaylist>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 16000;
// Loose bounds: the sanitizers and a loaded machine slow the back-end down.
constexpr int kLoadTimeoutMs = 15000;
// Set for the copy of this test that races for the first manager.
const char *const kRacingCopy = "NERBO_TEST_RACING_COPY";

QByteArray toneSamples(int milliseconds)
{
    const int count = kRate * milliseconds / 1000;
    QByteArray out(count * 2, '\0');
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(qint16(6000 * std::sin(2 * M_PI * 330 * i / double(kRate))), out.data() + 2 * i);
    return out;
}

QString writeWav(const QString &path, int milliseconds)
{
    const QByteArray samples = toneSamples(milliseconds);
    return TestFiles::write(path, WavHeader::make(1, kRate, 16, quint32(samples.size())) + samples) ? path : QString();
}

// The ids of a spy's calls, in order.
QStringList ids(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &call : spy)
        out << call.at(0).toString();
    return out;
}

// The signals of one manager, as one ordered list of "signal id" lines, and the spies.
struct ManagerWatch
{
    explicit ManagerWatch(AudioMediaManager *manager)
        : loaded(manager, &AudioMediaManager::sg_load), failed(manager, &AudioMediaManager::sg_loadFailed),
          ended(manager, &AudioMediaManager::sg_playEnd), stopped(manager, &AudioMediaManager::sg_audioStop),
          positions(manager, &AudioMediaManager::sg_positionChanged), durations(manager, &AudioMediaManager::sg_durationChanged)
    {
        QObject::connect(manager, &AudioMediaManager::sg_load, manager, [this](const QString &id) { order << "load " + id; });
        QObject::connect(manager, &AudioMediaManager::sg_loadFailed, manager, [this](const QString &id) { order << "failed " + id; });
        QObject::connect(manager, &AudioMediaManager::sg_playEnd, manager, [this](const QString &id) { order << "end " + id; });
        QObject::connect(manager, &AudioMediaManager::sg_audioStop, manager, [this](const QString &id) { order << "stop " + id; });
    }

    QSignalSpy loaded, failed, ended, stopped, positions, durations;
    QStringList order;
};

} // namespace

class TestAudioMediaManager : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<PulseDaemon> m_daemon;
    QString m_folder;
    QString m_longWav;  // 6 s
    QString m_shortWav; // 1.5 s
    QString m_tinyWav;  // 50 ms
    QString m_briefWav; // 400 ms: shorter than the end margin
    QString m_mp3;      // 3 s
    QString m_upperPcm; // a WAV whose name ends in ".PCM"
    QString m_garbage;  // not audio, named ".wav"

    // Loads id and waits for its announcement.
    static bool loadAndWait(AudioMediaManager &manager, ManagerWatch &watch, const QString &id, const QString &path)
    {
        const int before = ids(watch.loaded).count(id);
        manager.loadMedia(id, path);
        return QTest::qWaitFor([&] { return ids(watch.loaded).count(id) > before; }, kLoadTimeoutMs);
    }

    static bool playTo(AudioMediaManager &manager, const QString &id, qint64 position)
    {
        manager.play(id);
        return QTest::qWaitFor([&] { return manager.player()->position() >= position; }, kLoadTimeoutMs);
    }

private slots:
    void initTestCase()
    {
        m_daemon = std::make_unique<PulseDaemon>(TestEnvironment::freshFolder(QStringLiteral("pulse")));
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->error()));
        m_folder = TestEnvironment::freshFolder(QStringLiteral("media"));
        m_longWav = writeWav(m_folder + QStringLiteral("/long.wav"), 6000);
        m_shortWav = writeWav(m_folder + QStringLiteral("/short.wav"), 1500);
        m_tinyWav = writeWav(m_folder + QStringLiteral("/tiny.wav"), 50);
        m_briefWav = writeWav(m_folder + QStringLiteral("/brief.wav"), 400);
        m_upperPcm = writeWav(m_folder + QStringLiteral("/upper.PCM"), 1500);
        const QString pcm = m_folder + QStringLiteral("/speech.pcm");
        QVERIFY(TestFiles::write(pcm, toneSamples(3000)));
        m_mp3 = m_folder + QStringLiteral("/speech.mp3");
        QCOMPARE(int(AudioTranscoder::instance()->pcmToMp3(pcm, m_mp3)), 2);
        m_garbage = m_folder + QStringLiteral("/garbage.wav");
        QVERIFY(TestFiles::write(m_garbage, QByteArray(4096, 'x')));
        QVERIFY(!m_longWav.isEmpty() && !m_shortWav.isEmpty() && !m_tinyWav.isEmpty() && !m_briefWav.isEmpty()
                && !m_upperPcm.isEmpty());
    }

    void cleanupTestCase() { m_daemon.reset(); }

    void filesLoadWithTheirDurations_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("wav") << QStringLiteral("long.wav") << 6000;
        QTest::newRow("mp3") << QStringLiteral("speech.mp3") << 3000;
        QTest::newRow("wav named .PCM") << QStringLiteral("upper.PCM") << 1500;
    }

    void filesLoadWithTheirDurations()
    {
        QFETCH(QString, file);
        QFETCH(int, milliseconds);
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("r1"), m_folder + QLatin1Char('/') + file));
        QVERIFY(QTest::qWaitFor([&] { return !watch.durations.isEmpty(); }, kLoadTimeoutMs));
        QCOMPARE(watch.durations.last().at(0).toString(), QStringLiteral("r1"));
        const qint64 duration = watch.durations.last().at(1).toLongLong();
        QVERIFY2(std::abs(duration - milliseconds) <= 50, qPrintable(QString::number(duration)));
        QVERIFY(watch.failed.isEmpty());

        // Positions come about every 900 ms while it plays.
        manager.play(QStringLiteral("r1"));
        QVERIFY(QTest::qWaitFor([&] { return watch.positions.count() >= 2; }, kLoadTimeoutMs));
        QCOMPARE(watch.positions.last().at(0).toString(), QStringLiteral("r1"));
        QCOMPARE(manager.player()->notifyInterval(), 900);
    }

    void theStoredSpeedIsThePlayersRate()
    {
        VorxSetting::instance()->setCommonValue(QStringLiteral("record_play_speed"), QStringLiteral("1.5"));
        AudioMediaManager fast;
        VorxSetting::instance()->setCommonValue(QStringLiteral("record_play_speed"), QStringLiteral("1"));
        QCOMPARE(fast.player()->playbackRate(), 1.5);
        AudioMediaManager normal;
        QCOMPARE(normal.player()->playbackRate(), 1.0);
    }

    // The back-end's warm-up held by the test: the loads asked meanwhile make no player and
    // return at once; they run once it ended, in the order they came.
    void loadsAskedWhileTheBackEndWarmsUpWaitForIt()
    {
        // Made before the manager, whose end waits for the work that uses them.
        QSemaphore held;
        std::atomic<bool> running{false};
        QString threadName; // written before running is set
        AudioMediaManager manager;
        const auto releaseOnFailure = qScopeGuard([&] { held.release(); });
        ManagerWatch watch(&manager);
        manager.setBackendWarmUpForTesting([&] {
            threadName = QThread::currentThread()->objectName();
            running = true;
            held.acquire();
        });
        auto *warmUp = manager.findChild<MediaBackendWarmUp *>();
        QVERIFY(warmUp);
        QSignalSpy done(warmUp, &MediaBackendWarmUp::sg_done);
        manager.warmUpBackend();
        manager.loadMedia(QStringLiteral("A"), m_longWav);
        manager.loadMedia(QStringLiteral("B"), m_shortWav);
        QVERIFY(QTest::qWaitFor([&] { return running.load(); }, kLoadTimeoutMs));
        QCOMPARE(threadName, QStringLiteral("media-warmup"));
        QCOMPARE(warmUp->state(), MediaBackendWarmUp::State::Running);
        QVERIFY(!manager.hasPlayer());
        QVERIFY(watch.loaded.isEmpty() && watch.failed.isEmpty());

        held.release();
        QVERIFY(QTest::qWaitFor([&] { return ids(watch.loaded).contains(QStringLiteral("B")); }, kLoadTimeoutMs));
        QCOMPARE(done.count(), 1);
        QCOMPARE(warmUp->state(), MediaBackendWarmUp::State::Done);
        const QMediaPlaylist *playlist = manager.player()->playlist();
        QCOMPARE(playlist->mediaCount(), 2);
        QCOMPARE(playlist->media(0).request().url().toLocalFile(), m_longWav);
        QCOMPARE(playlist->media(1).request().url().toLocalFile(), m_shortWav);
        QCOMPARE(playlist->currentIndex(), 1);
        QVERIFY(watch.failed.isEmpty());
    }

    // The manager destroyed while the back-end warms up: its end waits for a warm-up that ends
    // within the bound, and leaves one that outlasts it running, deleted once it ended. The
    // load that waited for it is dropped: nothing is announced, nothing runs on the manager.
    void destroyingTheManagerDuringTheWarmUp_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("joined");
        QTest::newRow("a warm-up that ends within the bound") << 1000 << true;
        QTest::newRow("a warm-up that outlasts the bound") << 60000 << false;
    }
    void destroyingTheManagerDuringTheWarmUp()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, joined);
        // Shared with the work, which outlives this function when a check fails.
        struct Work
        {
            QSemaphore release;
            std::atomic<QThread *> thread{nullptr};
            std::atomic<bool> ended{false};
        };
        const auto work = std::make_shared<Work>();
        const auto releaseOnFailure = qScopeGuard([work] { work->release.release(); });
        LogCapture log;
        auto manager = std::make_unique<AudioMediaManager>();
        ManagerWatch watch(manager.get());
        manager->setBackendWarmUpForTesting([work, holdMs] {
            work->thread = QThread::currentThread();
            work->release.tryAcquire(1, holdMs);
            work->ended = true;
        });
        manager->warmUpBackend();
        manager->loadMedia(QStringLiteral("A"), m_longWav);
        QVERIFY(QTest::qWaitFor([&] { return work->thread.load() != nullptr; }, kLoadTimeoutMs));
        const QPointer<QThread> thread = work->thread.load();

        manager.reset();
        QCOMPARE(work->ended.load(), joined);
        QCOMPARE(log.contains(QStringLiteral("multimedia back-end warm-up still running after")), !joined);
        QCOMPARE(thread.isNull(), joined);
        work->release.release();
        QVERIFY(QTest::qWaitFor([&] { return thread.isNull(); }, kLoadTimeoutMs));
        QTest::qWait(300);
        QCOMPARE(watch.order, QStringList());
        QVERIFY(!log.contains(QStringLiteral("multimedia back-end ready")));
    }

    // The back-end's own warm-up: once it ended, a load makes the player inside the call.
    void aLoadAfterTheWarmUpMakesThePlayerAtOnce()
    {
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        auto *warmUp = manager.findChild<MediaBackendWarmUp *>();
        QVERIFY(warmUp);
        QSignalSpy done(warmUp, &MediaBackendWarmUp::sg_done);
        manager.warmUpBackend();
        QVERIFY(QTest::qWaitFor([&] { return done.count() == 1; }, kLoadTimeoutMs));
        QVERIFY(!manager.hasPlayer());
        manager.loadMedia(QStringLiteral("A"), m_shortWav);
        QVERIFY(manager.hasPlayer());
        QVERIFY(QTest::qWaitFor([&] { return ids(watch.loaded).contains(QStringLiteral("A")); }, kLoadTimeoutMs));
    }

    void anotherRecordStopsTheFirstWhichLaterResumes()
    {
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("A"), m_longWav));
        QVERIFY(playTo(manager, QStringLiteral("A"), 3000));
        const qint64 stoodAt = manager.player()->position();

        watch.order.clear();
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("B"), m_shortWav));
        QVERIFY2(watch.order.indexOf(QStringLiteral("stop A")) >= 0
                         && watch.order.indexOf(QStringLiteral("stop A")) < watch.order.indexOf(QStringLiteral("load B")),
                 qPrintable(watch.order.join(QStringLiteral(", "))));
        // The stop's own report of 0 did not overwrite where A stood.
        QVERIFY2(std::abs(manager.savedPosition(QStringLiteral("A")) - stoodAt) <= 900,
                 qPrintable(QString::number(manager.savedPosition(QStringLiteral("A")))));

        QVERIFY(loadAndWait(manager, watch, QStringLiteral("A"), m_longWav));
        watch.positions.clear();
        manager.play(QStringLiteral("A"));
        QVERIFY(QTest::qWaitFor([&] { return !watch.positions.isEmpty() && watch.positions.last().at(1).toLongLong() > 0; }, kLoadTimeoutMs));
        const qint64 resumedAt = watch.positions.last().at(1).toLongLong();
        QCOMPARE(watch.positions.last().at(0).toString(), QStringLiteral("A"));
        QVERIFY2(resumedAt >= stoodAt - 900 && resumedAt <= stoodAt + 1800, qPrintable(QString::number(resumedAt)));
        // One item per record.
        QCOMPARE(manager.player()->playlist()->mediaCount(), 2);
    }

    void aRecordPlayedToItsEndResumesAtZero()
    {
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("A"), m_shortWav));
        manager.play(QStringLiteral("A"));
        QVERIFY(QTest::qWaitFor([&] { return !watch.ended.isEmpty(); }, kLoadTimeoutMs));
        QTest::qWait(300);
        QCOMPARE(ids(watch.ended), QStringList{QStringLiteral("A")});
        QCOMPARE(manager.savedPosition(QStringLiteral("A")), qint64(0));

        QVERIFY(loadAndWait(manager, watch, QStringLiteral("B"), m_longWav));
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("A"), m_shortWav));
        QTest::qWait(200);
        QCOMPARE(manager.player()->position(), qint64(0));
        QCOMPARE(ids(watch.ended), QStringList{QStringLiteral("A")});
    }

    void aRecordPlayedToItsEndPlaysAgainFromTheStart_data()
    {
        QTest::addColumn<int>("seekBeforeEnd"); // 0: played through
        QTest::addColumn<int>("replayAfterMs");
        QTest::newRow("played through, replayed at once") << 0 << 0;
        QTest::newRow("sought 100 ms before the end, replayed at once") << 100 << 0;
        QTest::newRow("sought 100 ms before the end, replayed after 20 ms") << 100 << 20;
    }

    void aRecordPlayedToItsEndPlaysAgainFromTheStart()
    {
        QFETCH(int, seekBeforeEnd);
        QFETCH(int, replayAfterMs);
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        const QString id = QStringLiteral("A");
        QVERIFY(loadAndWait(manager, watch, id, m_shortWav));
        // A user replays a finished record several times; every replay must be heard.
        for (int round = 0; round < 4; ++round) {
            const int ends = watch.ended.count();
            const int stops = watch.stopped.count();
            if (seekBeforeEnd > 0) {
                manager.pause();
                QTest::qWait(300);
                manager.setPosition(id, manager.player()->duration() - seekBeforeEnd);
            }
            manager.play(id);
            // A record that was stopped already ends without a second stop.
            QVERIFY2(QTest::qWaitFor([&] { return watch.ended.count() > ends
                                                  && manager.player()->state() == QMediaPlayer::StoppedState; },
                                     kLoadTimeoutMs),
                     qPrintable(QStringLiteral("round %1 stood at %2").arg(round).arg(manager.player()->position())));
            QVERIFY(watch.stopped.count() > stops || (round == 0 && seekBeforeEnd > 0));
            QCOMPARE(manager.savedPosition(id), qint64(0));
            if (replayAfterMs > 0)
                QTest::qWait(replayAfterMs);
            manager.play(id);
            QVERIFY2(QTest::qWaitFor([&] { return manager.player()->state() == QMediaPlayer::PlayingState
                                                  && manager.player()->position() > 0; },
                                     kLoadTimeoutMs),
                     qPrintable(QStringLiteral("round %1 stood at %2").arg(round).arg(manager.player()->position())));
            QVERIFY2(manager.player()->position() < 1000, qPrintable(QString::number(manager.player()->position())));
            QTest::qWait(200);
        }
        QCOMPARE(ids(watch.ended), (QStringList{id, id, id, id}));
        QVERIFY(watch.failed.isEmpty());
    }

    // The sequence a user stalled the back-end with: seeks near the end while paused, then
    // play. With that little left the sound stream may never start and the position stands
    // at "playing"; the play ends the record as played out instead, with no watchdog to help.
    void aPlayCloseToTheEndEndsTheRecordAsPlayedOut_data()
    {
        QTest::addColumn<int>("fromEnd"); // where a position is set; 0: the detail screen's jumps
        QTest::addColumn<bool>("settled");
        QTest::addColumn<bool>("endsAtOnce");
        QTest::newRow("back, a sentence, forward past the end, played at once") << 0 << false << true;
        QTest::newRow("back, a sentence, forward past the end, played once settled") << 0 << true << true;
        QTest::newRow("100 ms before the end, settled") << 100 << true << true;
        QTest::newRow("400 ms before the end, settled") << 400 << true << true;
        QTest::newRow("1.5 s before the end: plays to its end") << 1500 << true << false;
    }
    void aPlayCloseToTheEndEndsTheRecordAsPlayedOut()
    {
        QFETCH(int, fromEnd);
        QFETCH(bool, settled);
        QFETCH(bool, endsAtOnce);
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        const QString id = QStringLiteral("A");
        QVERIFY(loadAndWait(manager, watch, id, m_longWav));
        QVERIFY(QTest::qWaitFor([&] { return manager.player()->duration() > 0; }, kLoadTimeoutMs));
        QVERIFY(playTo(manager, id, 1000));
        manager.pause();
        QVERIFY(QTest::qWaitFor([&] { return manager.player()->state() == QMediaPlayer::PausedState; }, kLoadTimeoutMs));
        // Whatever ends the record here, it is not the watchdog.
        manager.setStallCheckInterval(600000);
        const qint64 duration = manager.player()->duration();
        watch.positions.clear();
        qint64 target = 0;
        if (fromEnd == 0) {
            manager.seekBy(id, -15000);
            manager.setPosition(id, 2600);
            manager.seekBy(id, 15000);
            target = duration - 100;
        } else {
            target = duration - fromEnd;
            manager.setPosition(id, target);
        }
        // Settled: the back-end reported the position it sought.
        if (settled) {
            QVERIFY2(QTest::qWaitFor([&] { return !watch.positions.isEmpty()
                                                  && std::abs(watch.positions.last().at(1).toLongLong() - target) <= 50; },
                                     kLoadTimeoutMs),
                     qPrintable(QString::number(manager.player()->position())));
        }
        bool played = false;
        connect(manager.player(), &QMediaPlayer::stateChanged, this,
                [&played](QMediaPlayer::State state) { played = played || state == QMediaPlayer::PlayingState; });
        watch.order.clear();

        manager.play(id);
        if (endsAtOnce) {
            QVERIFY2(!played, "the stream was started with too little left");
            // Ended, then stopped; the stop reports its item loaded again on the way.
            QVERIFY2(watch.order.value(0) == "end " + id && watch.order.count("stop " + id) == 1
                         && watch.ended.count() == 1,
                     qPrintable(watch.order.join(QStringLiteral(", "))));
            QCOMPARE(manager.savedPosition(id), qint64(0));
            QCOMPARE(manager.player()->state(), QMediaPlayer::StoppedState);
        } else {
            QVERIFY2(QTest::qWaitFor([&] { return !watch.ended.isEmpty(); }, kLoadTimeoutMs),
                     qPrintable(QStringLiteral("stood at %1").arg(manager.player()->position())));
            QVERIFY(played);
            qint64 furthest = 0;
            for (const QList<QVariant> &report : qAsConst(watch.positions))
                furthest = std::max(furthest, report.at(1).toLongLong());
            QVERIFY2(furthest > target, qPrintable(QString::number(furthest)));
            QCOMPARE(manager.savedPosition(id), qint64(0));
        }
        // Played again, it starts from the top.
        manager.play(id);
        QVERIFY2(QTest::qWaitFor([&] { return manager.player()->state() == QMediaPlayer::PlayingState
                                              && manager.player()->position() > 0; },
                                 kLoadTimeoutMs),
                 qPrintable(QString::number(manager.player()->position())));
        QVERIFY2(manager.player()->position() < 1000, qPrintable(QString::number(manager.player()->position())));
        QVERIFY(watch.failed.isEmpty());
    }

    // Every position of a record shorter than the end margin lies inside it: a play there
    // plays on to the record's own end instead of ending it at once. A record long enough for
    // the margin still ends there as played out.
    void aPlayInsideTheMarginOfAShortRecordPlaysOn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("endsAtOnce");
        QTest::newRow("400 ms record from 200 ms: plays on") << QStringLiteral("brief.wav") << 200 << false;
        QTest::newRow("1.5 s record from 1.2 s: played out") << QStringLiteral("short.wav") << 1200 << true;
    }
    void aPlayInsideTheMarginOfAShortRecordPlaysOn()
    {
        QFETCH(QString, file);
        QFETCH(int, at);
        QFETCH(bool, endsAtOnce);
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        const QString id = QStringLiteral("A");
        QVERIFY(loadAndWait(manager, watch, id, m_folder + QLatin1Char('/') + file));
        QVERIFY(QTest::qWaitFor([&] { return manager.player()->duration() > 0; }, kLoadTimeoutMs));
        // Where a resume finds it: stopped there, as a paused record or a click on a sentence.
        manager.setPosition(id, at);
        QVERIFY2(QTest::qWaitFor([&] { return manager.player()->position() == at; }, kLoadTimeoutMs),
                 qPrintable(QString::number(manager.player()->position())));
        bool played = false;
        QMediaPlayer::MediaStatus statusAtEnd = QMediaPlayer::UnknownMediaStatus;
        connect(manager.player(), &QMediaPlayer::stateChanged, this,
                [&played](QMediaPlayer::State state) { played = played || state == QMediaPlayer::PlayingState; });
        connect(&manager, &AudioMediaManager::sg_playEnd, this, [&] { statusAtEnd = manager.player()->mediaStatus(); });
        watch.positions.clear();
        watch.order.clear();

        manager.play(id);
        if (endsAtOnce) {
            QVERIFY2(!played && watch.order.value(0) == "end " + id, qPrintable(watch.order.join(QStringLiteral(", "))));
        } else {
            QVERIFY2(played && watch.ended.isEmpty(), qPrintable(watch.order.join(QStringLiteral(", "))));
            QVERIFY2(QTest::qWaitFor([&] { return !watch.ended.isEmpty(); }, kLoadTimeoutMs),
                     qPrintable(QStringLiteral("stood at %1").arg(manager.player()->position())));
            // At the media's own end, not ended by the watchdog.
            QCOMPARE(statusAtEnd, QMediaPlayer::EndOfMedia);
        }
        QCOMPARE(ids(watch.ended), QStringList{id});
        QCOMPARE(manager.savedPosition(id), qint64(0));
        QVERIFY(watch.failed.isEmpty());
    }

    // The back-end may report playing while its position stands still: the watchdog ends the
    // record as played out near its end, and elsewhere reloads it at that position, then
    // pauses there; a record never loses its place for a stall in the middle.
    void aPositionStandingStillWhilePlayingIsMended_data()
    {
        QTest::addColumn<int>("stillAt"); // ms; below 0: from the end
        QTest::addColumn<bool>("staysStill");
        QTest::addColumn<int>("reloads");
        QTest::addColumn<QMediaPlayer::State>("outcome");
        QTest::newRow("still near the end: ended as played out") << -100 << true << 0 << QMediaPlayer::StoppedState;
        QTest::newRow("still mid-record: reloaded there, plays on") << 1000 << false << 1 << QMediaPlayer::PlayingState;
        QTest::newRow("still at the same place after the reload: paused there")
            << 1000 << true << 1 << QMediaPlayer::PausedState;
    }
    void aPositionStandingStillWhilePlayingIsMended()
    {
        QFETCH(int, stillAt);
        QFETCH(bool, staysStill);
        QFETCH(int, reloads);
        QFETCH(QMediaPlayer::State, outcome);
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        const QString id = QStringLiteral("A");
        QVERIFY(loadAndWait(manager, watch, id, m_longWav));
        QVERIFY(QTest::qWaitFor([&] { return manager.player()->duration() > 0; }, kLoadTimeoutMs));
        QVERIFY(playTo(manager, id, 1));
        const qint64 still = stillAt < 0 ? manager.player()->duration() + stillAt : stillAt;

        // Where the player stands when it plays again after a reload, what it said at an end,
        // and the loads until either (the stop at an end reports its item loaded again).
        qint64 restartedAt = -1;
        QMediaPlayer::MediaStatus statusAtEnd = QMediaPlayer::UnknownMediaStatus;
        const int loads = watch.loaded.count();
        int loadsSeen = -1;
        // The reloaded stream takes its time to start: the real position, watched as usual.
        connect(&manager, &AudioMediaManager::sg_load, this, [&] {
            if (staysStill)
                return;
            manager.setPositionProbeForTesting({});
            manager.setStallCheckInterval(AudioMediaManager::StallCheckMs);
        });
        connect(manager.player(), &QMediaPlayer::stateChanged, this, [&](QMediaPlayer::State state) {
            if (state == QMediaPlayer::PlayingState && watch.loaded.count() > loads && restartedAt < 0) {
                restartedAt = manager.player()->position();
                loadsSeen = watch.loaded.count() - loads;
            }
        });
        connect(&manager, &AudioMediaManager::sg_playEnd, this, [&] {
            statusAtEnd = manager.player()->mediaStatus();
            loadsSeen = watch.loaded.count() - loads;
        });
        watch.order.clear();
        manager.setPositionProbeForTesting([still] { return still; });
        manager.setStallCheckInterval(50);

        if (outcome == QMediaPlayer::StoppedState) {
            QVERIFY2(QTest::qWaitFor([&] { return !watch.ended.isEmpty() && !watch.stopped.isEmpty(); }, kLoadTimeoutMs),
                     qPrintable(watch.order.join(QStringLiteral(", "))));
            // Ended by the watchdog, not by the media's own end.
            QVERIFY2(statusAtEnd != QMediaPlayer::EndOfMedia, qPrintable(QString::number(int(statusAtEnd))));
            QCOMPARE(manager.savedPosition(id), qint64(0));
            QCOMPARE(manager.player()->state(), QMediaPlayer::StoppedState);
        } else {
            QVERIFY2(QTest::qWaitFor([&] { return restartedAt >= 0; }, kLoadTimeoutMs),
                     qPrintable(watch.order.join(QStringLiteral(", "))));
            QVERIFY2(std::abs(restartedAt - still) <= 50, qPrintable(QString::number(restartedAt)));
            if (outcome == QMediaPlayer::PlayingState) {
                QVERIFY(QTest::qWaitFor([&] { return manager.player()->position() > still; }, kLoadTimeoutMs));
            } else {
                QVERIFY(QTest::qWaitFor([&] { return manager.player()->state() == QMediaPlayer::PausedState; },
                                        kLoadTimeoutMs));
                // Kept where it stood, give or take the reloaded stream's first steps.
                const qint64 kept = manager.savedPosition(id);
                QVERIFY2(kept >= still - 50 && kept <= still + 2000, qPrintable(QString::number(kept)));
            }
            QCOMPARE(manager.player()->state(), outcome);
            // The reload's own stop is no stop of the record.
            QVERIFY2(watch.stopped.isEmpty() && watch.ended.isEmpty(), qPrintable(watch.order.join(QStringLiteral(", "))));
        }
        QCOMPARE(loadsSeen, reloads);
        QVERIFY(watch.failed.isEmpty());
    }

    // A position standing still while the back-end loads, buffers or waits for data is no
    // stall: the watchdog looks on, counted by its reads of the position, and judges only once
    // the media is at hand again.
    void aPositionStandingStillWhileTheMediaIsOnItsWayIsWaitedFor_data()
    {
        QTest::addColumn<QMediaPlayer::MediaStatus>("status");
        QTest::addColumn<bool>("judged");
        QTest::newRow("loading") << QMediaPlayer::LoadingMedia << false;
        QTest::newRow("buffering") << QMediaPlayer::BufferingMedia << false;
        QTest::newRow("stalled") << QMediaPlayer::StalledMedia << false;
        QTest::newRow("buffered: judged") << QMediaPlayer::BufferedMedia << true;
    }
    void aPositionStandingStillWhileTheMediaIsOnItsWayIsWaitedFor()
    {
        QFETCH(QMediaPlayer::MediaStatus, status);
        QFETCH(bool, judged);
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        const QString id = QStringLiteral("A");
        QVERIFY(loadAndWait(manager, watch, id, m_longWav));
        QVERIFY(playTo(manager, id, 1000));
        const qint64 still = manager.player()->position();
        int looks = 0;
        manager.setPositionProbeForTesting([&looks, still] {
            ++looks;
            return still;
        });
        const int loads = watch.loaded.count();
        watch.order.clear();
        // Announced as the back-end does, the player's own state left as it is.
        QVERIFY(QMetaObject::invokeMethod(&manager, "onMediaStatusChanged", Qt::DirectConnection,
                                          Q_ARG(QMediaPlayer::MediaStatus, status)));
        manager.setStallCheckInterval(50);
        const int firstLook = looks;
        if (judged) {
            QVERIFY2(QTest::qWaitFor([&] { return watch.loaded.count() > loads; }, kLoadTimeoutMs),
                     qPrintable(watch.order.join(QStringLiteral(", "))));
        } else {
            // Ten looks at one position, each StallCheckMs long in real use, and no reload.
            QVERIFY(QTest::qWaitFor([&] { return looks >= firstLook + 10 || watch.loaded.count() > loads; },
                                    kLoadTimeoutMs));
            QVERIFY2(watch.loaded.count() == loads, "judged a stall and reloaded");
            QCOMPARE(manager.player()->state(), QMediaPlayer::PlayingState);
            // Kept as the player reports it, about every NotifyIntervalMs.
            QVERIFY2(manager.savedPosition(id) >= still - 2 * AudioMediaManager::NotifyIntervalMs,
                     qPrintable(QString::number(manager.savedPosition(id))));
            // The media at hand again: a position that still stands is judged.
            QVERIFY(QMetaObject::invokeMethod(&manager, "onMediaStatusChanged", Qt::DirectConnection,
                                              Q_ARG(QMediaPlayer::MediaStatus, QMediaPlayer::BufferedMedia)));
            QVERIFY2(QTest::qWaitFor([&] { return watch.loaded.count() > loads; }, kLoadTimeoutMs),
                     qPrintable(watch.order.join(QStringLiteral(", "))));
        }
        // A reload at the place it stood; never an end.
        QVERIFY2(watch.ended.isEmpty() && watch.stopped.isEmpty(), qPrintable(watch.order.join(QStringLiteral(", "))));
        QVERIFY(manager.savedPosition(id) >= still - 50);
        manager.setPositionProbeForTesting({});
        QVERIFY(watch.failed.isEmpty());
    }

    void theCurrentRecordLoadedAgainIsAnnouncedWhilePlaying()
    {
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("A"), m_longWav));
        QVERIFY(playTo(manager, QStringLiteral("A"), 1000));
        const int loads = watch.loaded.count();
        manager.loadMedia(QStringLiteral("A"), m_longWav);
        QCOMPARE(watch.loaded.count(), loads + 1);
        QCOMPARE(manager.player()->state(), QMediaPlayer::PlayingState);
        QVERIFY(watch.stopped.isEmpty());
    }

    void seekByStaysInsideTheMedia_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("expectedFromEnd"); // -1: expect 0
        QTest::newRow("forward with 5 s left") << QStringLiteral("long.wav") << qint64(1000) << qint64(15000) << qint64(100);
        QTest::newRow("back 15 s at 4 s") << QStringLiteral("long.wav") << qint64(4000) << qint64(-15000) << qint64(-1);
        QTest::newRow("media under 100 ms") << QStringLiteral("tiny.wav") << qint64(0) << qint64(15000) << qint64(-1);
    }

    void seekByStaysInsideTheMedia()
    {
        QFETCH(QString, file);
        QFETCH(qint64, from);
        QFETCH(qint64, offset);
        QFETCH(qint64, expectedFromEnd);
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("S"), m_folder + QLatin1Char('/') + file));
        QVERIFY(QTest::qWaitFor([&] { return manager.player()->duration() > 0; }, kLoadTimeoutMs));
        manager.setPosition(QStringLiteral("S"), from);
        QVERIFY(QTest::qWaitFor([&] { return std::abs(manager.player()->position() - from) < 50; }, kLoadTimeoutMs));
        manager.seekBy(QStringLiteral("S"), offset);
        const qint64 expected = expectedFromEnd < 0 ? 0 : manager.player()->duration() - expectedFromEnd;
        QVERIFY2(QTest::qWaitFor([&] { return std::abs(manager.player()->position() - expected) < 50; }, kLoadTimeoutMs),
                 qPrintable(QStringLiteral("at %1, expected %2").arg(manager.player()->position()).arg(expected)));
    }

    void aPcmPathIsRefusedAfterThePlayingRecordStopped()
    {
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("A"), m_longWav));
        QVERIFY(playTo(manager, QStringLiteral("A"), 500));
        watch.order.clear();
        manager.loadMedia(QStringLiteral("P"), m_folder + QStringLiteral("/track.pcm"));
        QCOMPARE(watch.order, (QStringList{QStringLiteral("stop A"), QStringLiteral("failed P")}));
        QCOMPARE(manager.player()->state(), QMediaPlayer::StoppedState);
        QCOMPARE(manager.savedPosition(QStringLiteral("P")), qint64(-1));
    }

    void aFileThePlayerCannotOpenIsReported()
    {
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        manager.loadMedia(QStringLiteral("G"), m_garbage);
        QVERIFY(QTest::qWaitFor([&] { return !watch.failed.isEmpty(); }, kLoadTimeoutMs));
        QCOMPARE(ids(watch.failed), QStringList{QStringLiteral("G")});
        QVERIFY(watch.loaded.isEmpty());
        // The item stays: a later load selects it again rather than adding another.
        QCOMPARE(manager.savedPosition(QStringLiteral("G")), qint64(0));
    }

    void idsNeverQueuedAreIgnoredSilently()
    {
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("A"), m_longWav));
        QTest::qWait(500); // the back-end's own reports after a load
        const qint64 position = manager.player()->position();
        const double rate = manager.player()->playbackRate();
        LogCapture log;
        manager.play(QStringLiteral("unknown"));
        manager.setPosition(QStringLiteral("unknown"), 3000);
        manager.seekBy(QStringLiteral("unknown"), 3000);
        manager.setPlaybackRate(QStringLiteral("unknown"), 2.0f);
        QTest::qWait(300);
        QCOMPARE(manager.player()->state(), QMediaPlayer::StoppedState);
        QCOMPARE(manager.player()->position(), position);
        QCOMPARE(manager.player()->playbackRate(), rate);
        QVERIFY2(log.messages().filter(QStringLiteral("audiomediamanager")).isEmpty(), qPrintable(log.messages().join('\n')));
        // The empty id never becomes a queued one.
        manager.play(QString());
        QCOMPARE(manager.savedPosition(QString()), qint64(-1));
    }

    // A position past the end goes to the player as asked; the transcript's seek relies on it.
    void setPositionPassesAPositionPastTheEndOn()
    {
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("S"), m_longWav));
        QVERIFY(QTest::qWaitFor([&] { return manager.player()->duration() > 0; }, kLoadTimeoutMs));
        const qint64 beyond = manager.player()->duration() + 3000;
        manager.setPosition(QStringLiteral("S"), beyond);
        QCOMPARE(manager.player()->position(), beyond);
        manager.setPosition(QStringLiteral("S"), 1234);
        QCOMPARE(manager.player()->position(), qint64(1234));
    }

    // The back-end's reports as they reach the manager's slots, the selected item's media gone.
    void aDurationWithoutMediaIsDropped()
    {
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("S"), m_shortWav));
        QVERIFY(QTest::qWaitFor([&] { return !watch.durations.isEmpty(); }, kLoadTimeoutMs));
        manager.player()->playlist()->setCurrentIndex(-1);
        QVERIFY(QTest::qWaitFor([&] { return manager.player()->mediaStatus() == QMediaPlayer::NoMedia; }, kLoadTimeoutMs));
        watch.durations.clear();
        QVERIFY(QMetaObject::invokeMethod(&manager, "onDurationChanged", Qt::DirectConnection, Q_ARG(qint64, 5000)));
        QVERIFY(watch.durations.isEmpty());
        // With media again, a duration is announced.
        manager.player()->playlist()->setCurrentIndex(0);
        QVERIFY(QTest::qWaitFor([&] { return !watch.durations.isEmpty(); }, kLoadTimeoutMs));
        QCOMPARE(watch.durations.last(), (QVariantList{QStringLiteral("S"), qint64(1500)}));
    }

    // Whatever outcome the newly selected item reports ends the switch, so that its positions
    // are kept again; only loading, or no media yet, goes on waiting.
    void aSwitchEndsWithAnyOutcomeOfTheSelectedItem_data()
    {
        QTest::addColumn<QMediaPlayer::MediaStatus>("status");
        QTest::addColumn<bool>("ends");
        QTest::newRow("loaded") << QMediaPlayer::LoadedMedia << true;
        QTest::newRow("buffering") << QMediaPlayer::BufferingMedia << true;
        QTest::newRow("buffered") << QMediaPlayer::BufferedMedia << true;
        QTest::newRow("stalled") << QMediaPlayer::StalledMedia << true;
        QTest::newRow("at its end") << QMediaPlayer::EndOfMedia << true;
        QTest::newRow("unplayable") << QMediaPlayer::InvalidMedia << true;
        QTest::newRow("still loading") << QMediaPlayer::LoadingMedia << false;
        QTest::newRow("no media yet") << QMediaPlayer::NoMedia << false;
    }
    void aSwitchEndsWithAnyOutcomeOfTheSelectedItem()
    {
        QFETCH(QMediaPlayer::MediaStatus, status);
        QFETCH(bool, ends);
        AudioMediaManager manager;
        ManagerWatch watch(&manager);
        QVERIFY(loadAndWait(manager, watch, QStringLiteral("A"), m_longWav));
        QVERIFY(!manager.isSwitching());
        QVERIFY(playTo(manager, QStringLiteral("A"), 500));
        manager.loadMedia(QStringLiteral("B"), m_shortWav);
        QVERIFY(manager.isSwitching());
        // Reported before the event loop runs again, as the back-end may.
        QVERIFY(QMetaObject::invokeMethod(&manager, "onMediaStatusChanged", Qt::DirectConnection,
                                          Q_ARG(QMediaPlayer::MediaStatus, status)));
        QCOMPARE(manager.isSwitching(), !ends);
        // The item's real load ends every switch.
        QVERIFY(QTest::qWaitFor([&] { return !manager.isSwitching(); }, kLoadTimeoutMs));
    }

    // Callers racing for the first manager get one and the same.
    void racingCallersShareOneManager()
    {
        if (!qEnvironmentVariableIsSet(kRacingCopy)) {
            // The race makes the manager on another thread, where Qt's media object leaves one
            // internal object without its parent: a copy of this test races, without leak checks.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kRacingCopy), QStringLiteral("1"));
            environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
            QProcess copy;
            copy.setProcessEnvironment(environment);
            copy.setProcessChannelMode(QProcess::MergedChannels);
            copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("racingCallersShareOneManager")});
            QVERIFY(copy.waitForFinished(60000));
            const QString output = QString::fromLocal8Bit(copy.readAll());
            QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0, qPrintable(output));
            QVERIFY2(output.contains(QLatin1String("PASS   : TestAudioMediaManager::racingCallersShareOneManager()")),
                     qPrintable(output));
            return;
        }
        QVERIFY(!AudioMediaManager::hasInstance());
        std::atomic<bool> go{false};
        AudioMediaManager *seen[3] = {nullptr, nullptr, nullptr};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < 3; ++i) {
            threads.emplace_back(QThread::create([&, i] {
                while (!go.load()) {
                }
                seen[i] = AudioMediaManager::instance();
            }));
            threads.back()->start();
        }
        go = true;
        for (const std::unique_ptr<QThread> &thread : threads)
            QVERIFY(thread->wait(kLoadTimeoutMs));
        QVERIFY(seen[0]);
        QCOMPARE(seen[1], seen[0]);
        QCOMPARE(seen[2], seen[0]);
        QCOMPARE(AudioMediaManager::instance(), seen[0]);
    }

    void theProgramsManagerGoesOnRequest()
    {
        QVERIFY(!AudioMediaManager::hasInstance());
        AudioMediaManager *manager = AudioMediaManager::instance();
        QCOMPARE(AudioMediaManager::instance(), manager);
        QVERIFY(AudioMediaManager::hasInstance());
        AudioMediaManager::destroyInstance();
        QVERIFY(!AudioMediaManager::hasInstance());
    }
};

NERBO_TEST_MAIN(TestAudioMediaManager)
#include "tst_audiomediamanager.moc"
