#include "AudioSessionWatcher.h"
#include "Console.h"
#include "FlasherState.h"
#include "support/TestEnvironment.h"
#include "support/TestMain.h"
#include "support/pulse/PulseDaemon.h"

#include <QDir>
#include <QProcess>

#include <memory>
#include <mutex>

// The audio-session watcher of libhidflash against a private PulseAudio daemon.
class TestHidflashWatcher : public QObject
{
    Q_OBJECT

    // A bound for a hung sound server, not a measure: pacat and the daemon start slowly on a
    // loaded machine with the sanitizers.
    static constexpr int kWaitMs = 30000;

    // A stream of silence into sink (empty: the default one), played while it lives.
    static std::unique_ptr<QProcess> play(const QString &sink = QString())
    {
        auto player = std::make_unique<QProcess>();
        QStringList arguments{"--playback", "--raw", "--format=s16le", "--rate=8000", "--channels=1",
                              "--latency-msec=100"};
        if (!sink.isEmpty())
            arguments << "--device=" + sink;
        player->start(QStringLiteral("pacat"), arguments);
        if (!player->waitForStarted(kWaitMs))
            qFatal("pacat did not start: %s", qPrintable(player->errorString()));
        player->write(QByteArray(8000 * 2 * 20, '\0'));
        return player;
    }

    static void stopPlaying(QProcess &player)
    {
        player.kill();
        player.waitForFinished(kWaitMs);
    }

private slots:
    void delayFollowsAStreamIntoTheDefaultSink()
    {
        PulseDaemon daemon(TestEnvironment::freshFolder(QStringLiteral("pulse")));
        QVERIFY2(daemon.start(), qPrintable(daemon.error()));
        hidflash::AudioSessionWatcher watcher;
        hidflash::FlasherState &state = hidflash::state();
        state.playingInterval.store(0.25);
        state.extraDelay.store(2.0); // a state change before the watcher started
        watcher.start();
        state.watcher.store(&watcher);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.readings() > 0, kWaitMs);
        QVERIFY(!watcher.playing());
        QCOMPARE(state.currentExtraDelay(), 0.0);

        std::unique_ptr<QProcess> player = play();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.playing(), kWaitMs);
        QCOMPARE(state.currentExtraDelay(), 0.25);
        stopPlaying(*player);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.playing(), kWaitMs);
        QCOMPARE(state.currentExtraDelay(), 0.0);

        // A stream into another sink is not the PC's sound until that sink is the default.
        QVERIFY(daemon.addNullSink(QStringLiteral("nerbo_other"), QStringLiteral("Other Output")) >= 0);
        // Counted before the stream starts: the watcher may read its arrival while pacat starts.
        const int readings = watcher.readings();
        player = play(QStringLiteral("nerbo_other"));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.readings() > readings, kWaitMs);
        QVERIFY(!watcher.playing());
        QVERIFY(daemon.setDefaultSink(QStringLiteral("nerbo_other")));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.playing(), kWaitMs);

        state.watcher.store(nullptr);
        watcher.stop();
        QVERIFY(!watcher.playing());
        QCOMPARE(state.currentExtraDelay(), 2.0);
        stopPlaying(*player);
        state.extraDelay.store(0);
        state.playingInterval.store(0);
    }

    void withoutAServerItSaysSoOnceAndCountsAsSilent()
    {
        const QByteArray previous = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", QFile::encodeName(QDir(TestEnvironment::root()).filePath("absent-server")));
        std::mutex lock;
        QString printed;
        hidflash::Console::setSinkForTesting([&](hidflash::Console::Stream, const std::string &text) {
            std::lock_guard<std::mutex> guard(lock);
            printed += QString::fromStdString(text);
        });
        {
            hidflash::AudioSessionWatcher watcher;
            watcher.start();
            // The first attempt and at least one retry a second later.
            QTRY_VERIFY_WITH_TIMEOUT(watcher.readings() >= 2, kWaitMs);
            QVERIFY(!watcher.playing());
        }
        hidflash::Console::setSinkForTesting(nullptr);
        QCOMPARE(printed, QStringLiteral("no sound server: the transfer does not slow down for playing sound\n"));
        qputenv("PULSE_SERVER", previous);
    }
};

NERBO_TEST_MAIN(TestHidflashWatcher)
#include "tst_hidflash_watcher.moc"
