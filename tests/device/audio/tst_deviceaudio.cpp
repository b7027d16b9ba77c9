#include "core/paths/SystemConfig.h"
#include "device/audio/AudioDeviceChangeNotifier.h"
#include "device/audio/AudioIOMonitor.h"
#include "device/audio/MediaPlayer.h"
#include "device/controller/VorxManager.h"
#include "support/LogCapture.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"
#include "support/pulse/PulseDaemon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>

#include <cmath>

namespace {

const QString kBuiltInTone = QStringLiteral(":/audio/Resources/audio/SOUND_START_RECORD.pcm");

// One report of a monitor signal: whether the device is the dongle, and its name.
QString report(const QList<QVariant> &call)
{
    return QStringLiteral("%1 %2").arg(call.at(0).toBool() ? QStringLiteral("dongle") : QStringLiteral("other"),
                                       call.at(1).toString());
}

QStringList reports(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &call : spy)
        out << report(call);
    return out;
}

// seconds of a 440 Hz tone in the player's format.
QByteArray tone(double seconds)
{
    const int count = int(seconds * 16000);
    QByteArray out(count * 2, '\0');
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / 16000.0)), out.data() + 2 * i);
    return out;
}

// Set for the copy of this test that starts without a sound server.
const char *const kNoSoundServer = "NERBO_TEST_NO_SOUND_SERVER";
// Set for the copy of this test whose sound server goes away mid-tone.
const char *const kServerDies = "NERBO_TEST_SOUND_SERVER_DIES";

// Runs test in a copy of this process with the variable set; the copy's output on failure.
QString runCopy(const char *variable, const QString &test, const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment())
{
    QProcessEnvironment environment = base;
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    QProcess copy;
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(), {test});
    if (!copy.waitForFinished(60000))
        return QStringLiteral("the copy did not finish");
    const QString output = QString::fromLocal8Bit(copy.readAll());
    const bool passed = copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0
                        && output.contains(QStringLiteral("PASS   : TestDeviceAudio::%1()").arg(test));
    return passed ? QString() : output;
}

// True while this process holds a descriptor of the file at path.
bool openHere(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QFileInfoList descriptors =
        QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &descriptor : descriptors)
        if (descriptor.symLinkTarget() == target)
            return true;
    return false;
}

int peak(const QByteArray &pcm)
{
    int most = 0;
    for (int i = 0; i + 1 < pcm.size(); i += 2)
        most = qMax(most, qAbs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
    return most;
}

} // namespace

class TestDeviceAudio : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<PulseDaemon> m_daemon;

    // Runs until the monitor has reported count changes in all.
    static bool waitFor(const QSignalSpy &spy, int count) { return QTest::qWaitFor([&] { return spy.count() >= count; }, 5000); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kNoSoundServer))
            return;
        m_daemon = std::make_unique<PulseDaemon>(TestEnvironment::freshFolder(QStringLiteral("pulse")));
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->error()));
    }

    void cleanupTestCase()
    {
        m_daemon.reset();
    }

    // A named output and no recording device (the only source is the null sink's monitor):
    // the input is reported on its own, empty, not with the output's name.
    void initReportsOutputThenInput()
    {
        LogCapture log;
        AudioIOMonitor monitor;
        QSignalSpy defaults(monitor.notifier(), &AudioDeviceChangeNotifier::sg_defaultDeviceChanged);
        QSignalSpy outputs(&monitor, &AudioIOMonitor::sg_outputDevice);
        QSignalSpy inputs(&monitor, &AudioIOMonitor::sg_inputDevice);
        monitor.init();
        // The only capture device is the null sink's monitor, which is no microphone.
        QCOMPARE(defaults.size(), 2);
        QCOMPARE(defaults.at(0), (QList<QVariant>{true, QStringLiteral("Test Output")}));
        QCOMPARE(defaults.at(1), (QList<QVariant>{false, QString()}));
        QCOMPARE(reports(outputs), QStringList{QStringLiteral("other Test Output")});
        QCOMPARE(reports(inputs), QStringList{QStringLiteral("other ")});
        QVERIFY(log.contains(QStringLiteral("Friendly Name: Test Output")));
        QVERIFY(log.contains(QStringLiteral("Friendly Name: Not Available")));
        // Names read by init do not enter the cache.
        QVERIFY(monitor.notifier()->cachedNames().isEmpty());
    }

    void switchesAreReported_data()
    {
        QTest::addColumn<bool>("render");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("reported");

        QTest::newRow("output with the marker in any case") << true << "Quillor vORx Speaker"
                                                            << "dongle Quillor vORx Speaker";
        QTest::newRow("output without a marker") << true << "Desk Speakers" << "other Desk Speakers";
        QTest::newRow("input of a USB audio device") << false << "usb audio device Mic"
                                                     << "dongle usb audio device Mic";
        QTest::newRow("input without a marker") << false << "Built-in Mic" << "other Built-in Mic";
    }

    void switchesAreReported()
    {
        QFETCH(bool, render);
        QFETCH(QString, description);
        QFETCH(QString, reported);
        LogCapture log;
        AudioIOMonitor monitor;
        QSignalSpy outputs(&monitor, &AudioIOMonitor::sg_outputDevice);
        QSignalSpy inputs(&monitor, &AudioIOMonitor::sg_inputDevice);
        const QString name = render ? QStringLiteral("test_sink") : QStringLiteral("test_source");
        const int module = render ? m_daemon->addNullSink(name, description) : m_daemon->addNullSource(name, description);
        QVERIFY(module >= 0);
        QVERIFY(render ? m_daemon->setDefaultSink(name) : m_daemon->setDefaultSource(name));
        QSignalSpy &changed = render ? outputs : inputs;
        QVERIFY(waitFor(changed, 1));
        QVERIFY(log.contains(QStringLiteral("Device added: ") + name));
        QCOMPARE(reports(changed).first(), reported);
        QCOMPARE(monitor.notifier()->cachedNames().value(name), description);
        QCOMPARE(monitor.notifier()->getFriendlyName(name), description);

        // The device goes: its name leaves the cache, and the fallback default is reported.
        QVERIFY(m_daemon->removeModule(module));
        QVERIFY(waitFor(changed, 2));
        QVERIFY(QTest::qWaitFor([&] { return !monitor.notifier()->cachedNames().contains(name); }, 3000));
        QVERIFY(log.contains(QStringLiteral("device %1 state changed DEVICE_STATE_NOTPRESENT 4").arg(name)));
        QVERIFY(log.contains(QStringLiteral("Device removed: ") + name));
        if (render)
            QCOMPARE(reports(changed).at(1), QStringLiteral("other Test Output"));
        else
            QCOMPARE(reports(changed).at(1), QStringLiteral("other "));
        QCOMPARE(monitor.notifier()->getFriendlyName(name), QString());
        // A new default sink may bring its monitor as the default source: no capture device either.
        if (render) {
            for (const QString &input : reports(inputs))
                QCOMPARE(input, QStringLiteral("other "));
        } else {
            QCOMPARE(outputs.size(), 0);
        }
    }

    void noCaptureDeviceReportsAnEmptyInput()
    {
        // A daemon of its own whose only sink, and with it its monitor, is unloaded: no
        // device at all.
        PulseDaemon bare(TestEnvironment::freshFolder(QStringLiteral("pulse-bare")));
        QVERIFY2(bare.start(), qPrintable(bare.error()));
        QVERIFY2(bare.pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}), qPrintable(bare.error()));
        QString sources;
        QVERIFY(bare.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}, &sources));
        QCOMPARE(sources.trimmed(), QString());
        AudioIOMonitor monitor;
        QSignalSpy defaults(monitor.notifier(), &AudioDeviceChangeNotifier::sg_defaultDeviceChanged);
        QSignalSpy inputs(&monitor, &AudioIOMonitor::sg_inputDevice);
        monitor.init();
        QCOMPARE(defaults.size(), 2);
        QCOMPARE(defaults.at(1), (QList<QVariant>{false, QString()}));
        QCOMPARE(reports(inputs), QStringList{QStringLiteral("other ")});
    }

    void monitorSourceAsDefaultInputHasNoName()
    {
        const int module = m_daemon->addNullSource(QStringLiteral("mic"), QStringLiteral("Vorx Mic"));
        QVERIFY(module >= 0);
        QVERIFY(m_daemon->setDefaultSource(QStringLiteral("mic")));
        AudioIOMonitor monitor;
        QSignalSpy inputs(&monitor, &AudioIOMonitor::sg_inputDevice);
        monitor.init();
        QCOMPARE(reports(inputs), QStringList{QStringLiteral("dongle Vorx Mic")});
        QVERIFY(m_daemon->setDefaultSource(QStringLiteral("nerbo_null.monitor")));
        QVERIFY(waitFor(inputs, 2));
        QCOMPARE(reports(inputs).at(1), QStringLiteral("other "));
        QVERIFY(m_daemon->removeModule(module));
    }

    void onlyTheConsoleRoleIsReported()
    {
        AudioDeviceChangeNotifier notifier;
        QSignalSpy defaults(&notifier, &AudioDeviceChangeNotifier::sg_defaultDeviceChanged);
        notifier.OnDefaultDeviceChanged(true, AudioDeviceChangeNotifier::eCommunications, QStringLiteral("x"),
                                        QStringLiteral("Vorx"));
        notifier.OnDefaultDeviceChanged(false, AudioDeviceChangeNotifier::eMultimedia, QStringLiteral("y"),
                                        QStringLiteral("Vorx"));
        QCOMPARE(defaults.size(), 0);
        notifier.OnDefaultDeviceChanged(true, AudioDeviceChangeNotifier::eConsole, QStringLiteral("x"),
                                        QStringLiteral("Vorx"));
        QCOMPARE(defaults.size(), 1);
        // A device that is no longer present is dropped from the cache.
        QCOMPARE(notifier.cachedNames().value(QStringLiteral("x")), QStringLiteral("Vorx"));
        notifier.OnDeviceStateChanged(QStringLiteral("x"), AudioDeviceChangeNotifier::NotPresent);
        QVERIFY(!notifier.cachedNames().contains(QStringLiteral("x")));
    }

    void withoutASoundServerNothingIsReported()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", QByteArray("unix:") + TestEnvironment::root().toUtf8() + "/no-such-socket");
        {
            LogCapture log;
            AudioDeviceChangeNotifier notifier;
            QSignalSpy defaults(&notifier, &AudioDeviceChangeNotifier::sg_defaultDeviceChanged);
            notifier.init();
            QCOMPARE(defaults.size(), 0);
            QVERIFY(log.contains(QStringLiteral("AudioDeviceChangeNotifier PulseAudio connect failed")));
        }
        qputenv("PULSE_SERVER", server);
    }

    void toneReachesTheSinkAndEndsOnce()
    {
        QProcess recorder;
        recorder.start(QStringLiteral("parec"),
                       {QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                        QStringLiteral("--channels=1"), QStringLiteral("--device=nerbo_null.monitor")});
        QVERIFY(recorder.waitForStarted(5000));
        QTest::qWait(300);

        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::sg_playEnd);
        QElapsedTimer clock;
        clock.start();
        player.play(kBuiltInTone);
        QVERIFY(player.isPlaying());
        QVERIFY(ends.wait(5000));
        const qint64 played = clock.elapsed();
        QTest::qWait(500);
        recorder.terminate();
        QVERIFY(recorder.waitForFinished(5000));
        const QByteArray captured = recorder.readAllStandardOutput();

        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first().first().toInt(), 0);
        QVERIFY(!player.isPlaying());
        // The built-in tone lasts 320 ms.
        QVERIFY2(played >= 250 && played < 3000, qPrintable(QString::number(played)));
        QVERIFY2(peak(captured) > 4000, qPrintable(QStringLiteral("peak %1 in %2 bytes").arg(peak(captured)).arg(captured.size())));
        QCOMPARE(player.format().sampleRate(), 16000);
        QCOMPARE(player.format().channelCount(), 1);
    }

    void missingFileEndsAtOnce()
    {
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::sg_playEnd);
        player.play(TestEnvironment::root() + QStringLiteral("/no-such-tone.pcm"));
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends.first().first().toInt(), -1);
        QVERIFY(!player.isPlaying());
        QTest::qWait(300);
        QCOMPARE(ends.size(), 1);
    }

    void fileIsClosedOnceTheToneEnded()
    {
        const QString path = TestEnvironment::root() + QStringLiteral("/short.pcm");
        QVERIFY(TestFiles::write(path, tone(0.3)));
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::sg_playEnd);
        player.play(path);
        QVERIFY(openHere(path));
        QVERIFY(ends.wait(5000));
        QCOMPARE(ends.first().first().toInt(), 0);
        QVERIFY(!openHere(path));
    }

    void withoutASoundServerTheToneEndsAtOnce()
    {
        if (!qEnvironmentVariableIsSet(kNoSoundServer)) {
            // Qt's audio backend keeps the connection it made first for the whole process:
            // a copy of this test starts without a sound server.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PULSE_SERVER"),
                               QStringLiteral("unix:") + TestEnvironment::root() + QStringLiteral("/no-such-socket"));
            const QString failure = runCopy(kNoSoundServer, QStringLiteral("withoutASoundServerTheToneEndsAtOnce"), environment);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        LogCapture log;
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::sg_playEnd);
        const QAudioFormat asked = player.format();
        player.play(kBuiltInTone);
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 3000);
        QCOMPARE(ends.first().first().toInt(), -1);
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.format(), asked);
        QVERIFY(log.contains(QStringLiteral("format kept")));
        // A second play fares the same, from the format asked for.
        player.play(kBuiltInTone);
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 2, 3000);
        QCOMPARE(ends.last().first().toInt(), -1);
        QCOMPARE(player.format(), asked);
        QTest::qWait(300);
        QCOMPARE(ends.size(), 2);
    }

    // The earlier tone stops at the second play, seen by its file, not by how soon an end
    // comes: a tone's end may come seconds late on the sound server.
    void playWhileSoundingReplacesTheEarlierTone()
    {
        const QString longTone = TestEnvironment::root() + QStringLiteral("/long.pcm");
        QVERIFY(TestFiles::write(longTone, tone(3.0)));
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::sg_playEnd);
        player.play(longTone);
        QVERIFY(player.isPlaying());
        QVERIFY(openHere(longTone));
        QTest::qWait(300);
        QVERIFY2(ends.isEmpty(), "the 3 s tone ended before it was replaced");
        player.play(kBuiltInTone);
        QVERIFY2(!openHere(longTone), "the earlier tone still reads its file");
        QVERIFY(player.isPlaying());
        QVERIFY(ends.wait(15000));
        QCOMPARE(ends.first().first().toInt(), 0);
        QVERIFY(!player.isPlaying());
        // Past the earlier tone's own end: its end is never announced.
        QTest::qWait(3000);
        QCOMPARE(ends.size(), 1);
    }

    void controllerPlaysTheDownloadedToneElseTheBuiltInOne()
    {
        VorxManager manager;
        LogCapture log;
        manager.init();
        // The controller's audio monitor reported the daemon's defaults into the model.
        QVERIFY(QTest::qWaitFor([&] { return manager.vorxModel()->audioOutputName() == QStringLiteral("Test Output"); }, 3000));

        // Which tone plays is read from the file the player holds, not from how long it sounds.
        const QString downloadedPath = SystemConfig::tipPath() + QStringLiteral("SOUND_START_RECORD.pcm");
        QFile::remove(downloadedPath);
        QSignalSpy ends(manager.mediaPlayer(), &MediaPlayer::sg_playEnd);
        manager.playTip();
        QVERIFY(log.contains(QStringLiteral("hid send plugout cm = CID_PLAY_TIP")));
        QVERIFY(manager.mediaPlayer()->isPlaying());
        QVERIFY(ends.wait(15000));
        // Played to its end: the built-in resource, the only tone there is.
        QCOMPARE(ends.last().first().toInt(), 0);

        // A downloaded tone takes its place.
        QVERIFY(TestFiles::write(downloadedPath, tone(1.5)));
        manager.playTip();
        QVERIFY2(openHere(downloadedPath), "the downloaded tone is not the one playing");
        QVERIFY(ends.wait(15000));
        QCOMPARE(ends.last().first().toInt(), 0);
        QVERIFY(!openHere(downloadedPath));
        QCOMPARE(ends.size(), 2);
        QFile::remove(downloadedPath);
    }

    void aToneWhoseServerGoesEndsAsAFailure()
    {
        if (!qEnvironmentVariableIsSet(kServerDies)) {
            // The backend keeps its first connection for the process: the server dies in a copy.
            // Last of the cases: after seconds without sound, the parent's next tone ends late.
            const QString failure = runCopy(kServerDies, QStringLiteral("aToneWhoseServerGoesEndsAsAFailure"));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        const QString path = TestEnvironment::root() + QStringLiteral("/long.pcm");
        QVERIFY(TestFiles::write(path, tone(2.0)));
        MediaPlayer player;
        QSignalSpy ends(&player, &MediaPlayer::sg_playEnd);
        player.play(path);
        QVERIFY(player.isPlaying());
        QTest::qWait(400);
        QVERIFY(ends.isEmpty());
        m_daemon->stop();
        QVERIFY(ends.wait(3000));
        QCOMPARE(ends.first().first().toInt(), -1);
        QVERIFY(!player.isPlaying());
        QVERIFY(!openHere(path));
        QTest::qWait(2500); // past the tone's own end
        QCOMPARE(ends.size(), 1);
    }
};

NERBO_TEST_MAIN(TestDeviceAudio)
#include "tst_deviceaudio.moc"
