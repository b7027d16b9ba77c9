#include "RecordingFixture.h"

#include "device/equipment/EquipmentNamespace.h"
#include "recording/capture/WinSpeakerCaptureService.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/pulse/PcmMeasure.h"
#include "support/pulse/PulseDaemon.h"
#include "support/pulse/TonePlayer.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>

using E = EquipmentNamespace;

namespace {

// Sinks of the private daemon: the usual mix format of a desktop, and two integer ones.
const QString kFloatSink = QStringLiteral("capture_float48");
const QString kMonoSink = QStringLiteral("capture_s16_44k_mono");
const QString kIntSink = QStringLiteral("capture_s16_48k");

struct Block
{
    QByteArray data;
    quint64 length = 0;
    bool vacuum = false;
    qint64 at = 0; // ms since the log started
    QThread *thread = nullptr;
};

// What a capture service emits, as it reaches the test's thread.
class BlockLog : public QObject
{
public:
    explicit BlockLog(WinSpeakerCaptureService *source)
    {
        m_clock.start();
        connect(source, &WinSpeakerCaptureService::sg_dataComing, this,
                [this](const QByteArray &data, quint64 length, bool vacuum) {
                    blocks << Block{data, length, vacuum, m_clock.elapsed(), QThread::currentThread()};
                });
    }
    qint64 now() const { return m_clock.elapsed(); }

    // The blocks that arrived from ms on.
    QList<Block> since(qint64 ms) const
    {
        QList<Block> out;
        for (const Block &b : blocks)
            if (b.at >= ms)
                out << b;
        return out;
    }
    static QByteArray joined(const QList<Block> &list, bool vacuum)
    {
        QByteArray out;
        for (const Block &b : list)
            if (b.vacuum == vacuum)
                out += b.data;
        return out;
    }
    static QByteArray joined(const QList<Block> &list)
    {
        QByteArray out;
        for (const Block &b : list)
            out += b.data;
        return out;
    }
    static int bytes(const QList<Block> &list)
    {
        int sum = 0;
        for (const Block &b : list)
            sum += b.data.size();
        return sum;
    }

    QList<Block> blocks;

private:
    QElapsedTimer m_clock;
};

QString hexStatus(int status)
{
    return QString::number(static_cast<quint32>(status), 16);
}

} // namespace

class TestSpeakerCapture : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<PulseDaemon> m_daemon;

    bool useSink(const QString &name) { return m_daemon->setDefaultSink(name); }

    void addSinks()
    {
        QVERIFY2(m_daemon->addNullSink(kFloatSink, QStringLiteral("Float Speakers"), QStringLiteral("float32le"), 48000, 2) >= 0,
                 qPrintable(m_daemon->error()));
        QVERIFY2(m_daemon->addNullSink(kMonoSink, QStringLiteral("Mono Speaker"), QStringLiteral("s16le"), 44100, 1) >= 0,
                 qPrintable(m_daemon->error()));
        QVERIFY2(m_daemon->addNullSink(kIntSink, QStringLiteral("Integer Speakers"), QStringLiteral("s16le"), 48000, 2) >= 0,
                 qPrintable(m_daemon->error()));
    }

    // Runs a service from start to stop around what happens in between; the status of start.
    template <typename During>
    int capture(WinSpeakerCaptureService &service, During during)
    {
        const int status = service.start();
        during();
        service.stop();
        QCoreApplication::processEvents();
        return status;
    }

    static bool play(TonePlayer &player, const QByteArray &samples, TonePlayer::Format format, int rate, int channels)
    {
        if (!player.play(samples, format, rate, channels))
            return false;
        return QTest::qWaitFor([&] { return player.finished(); }, 15000) && player.wait();
    }

    // The analysis window of a captured tone: its middle, clear of the edges of the sound.
    static QByteArray middle(const QByteArray &pcm) { return pcm.mid(pcm.size() / 4 & ~1, pcm.size() / 2 & ~1); }

    // 48 kHz float stereo samples after half a second of digital silence. A playback stream's
    // start can cost the sink's monitor the first part of what the stream plays (over 100 ms
    // at a 250 ms latency, more under load): the lead takes that loss instead of the sound.
    static QByteArray afterALead(const QByteArray &floatStereo48k)
    {
        return QByteArray(500 * 48 * 2 * 4, '\0') + floatStereo48k;
    }

private slots:
    void initTestCase()
    {
        m_daemon = std::make_unique<PulseDaemon>(TestEnvironment::freshFolder(QStringLiteral("pulse")));
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->error()));
        addSinks();
    }

    void cleanupTestCase() { m_daemon.reset(); }

    void init()
    {
        QVERIFY2(useSink(kFloatSink), qPrintable(m_daemon->error()));
        // in case a function that suspends it failed on the way
        QVERIFY2(m_daemon->suspendSink(kFloatSink, false), qPrintable(m_daemon->error()));
    }

    void aToneArrivesAsSixteenKilohertzMonoBlocks_data()
    {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<QString>("mixFormat");
        QTest::addColumn<QString>("extension");

        QTest::newRow("48 kHz float stereo")
            << kFloatSink << "GetMixFormat wfx : channels=2 rate=48000 bits=32 blockalign=8 bytespersec=384000 cbsize=22 tag=65534"
            << "wfx ext : validbits=32 samplesperblock=2 channelmask=0x3 subformat={00000003-0000-0010-8000-00AA00389B71}";
        QTest::newRow("44.1 kHz 16-bit mono")
            << kMonoSink << "GetMixFormat wfx : channels=1 rate=44100 bits=16 blockalign=2 bytespersec=88200 cbsize=22 tag=65534"
            << "wfx ext : validbits=16 samplesperblock=1 channelmask=0x4 subformat={00000001-0000-0010-8000-00AA00389B71}";
    }
    void aToneArrivesAsSixteenKilohertzMonoBlocks()
    {
        QFETCH(QString, sink);
        QFETCH(QString, mixFormat);
        QFETCH(QString, extension);
        QVERIFY(useSink(sink));
        LogCapture log;
        WinSpeakerCaptureService service;
        BlockLog got(&service);
        TonePlayer player;
        const int status = capture(service, [&] {
            QVERIFY2(play(player, afterALead(TonePlayer::sineFloat(1000, 0.5, 48000, 2, 1500)), TonePlayer::Float32,
                          48000, 2),
                     qPrintable(player.error()));
            QTest::qWait(100);
        });
        QCOMPARE(status, 0);
        QVERIFY2(log.contains(mixFormat), qPrintable(log.messages().filter(QStringLiteral("wfx")).join('\n')));
        QVERIFY2(log.contains(extension), qPrintable(log.messages().filter(QStringLiteral("wfx")).join('\n')));
        QVERIFY(log.contains(QStringLiteral("start completed")));

        for (const Block &b : got.blocks) {
            QCOMPARE(b.length, quint64(b.data.size()));
            QCOMPARE(b.data.size() % 2, 0);
            QCOMPARE(b.thread, QThread::currentThread());
        }
        const QByteArray tone = BlockLog::joined(got.blocks, false);
        // 1.5 s of tone at 32 bytes per millisecond, give or take the filter's hold-back.
        QVERIFY2(tone.size() > 44000 && tone.size() < 50000, qPrintable(QString::number(tone.size())));
        const QByteArray steady = middle(tone);
        const double hz = PcmMeasure::frequency(steady, 16000);
        QVERIFY2(qAbs(hz - 1000) < 3, qPrintable(QString::number(hz)));
        const double level = PcmMeasure::rms(steady) / (0.5 * 32767 / std::sqrt(2.0));
        QVERIFY2(qAbs(level - 1) < 0.05, qPrintable(QString::number(level)));
    }

    void silenceArrivesMarkedSilentInRealTime()
    {
        // Each filler block is stamped on the capture thread as it is emitted: the silence
        // handed over between two blocks must match the time between them, however late the
        // thread ran. Only the two stamps' own delays stand between the two figures.
        // The sink is suspended: an idle one may still hand a new stream a packet or two of
        // zeros, which are silent blocks but no fillers.
        QVERIFY(m_daemon->suspendSink(kFloatSink, true));
        struct Stamp
        {
            qint64 at;
            int bytes;
        };
        auto stamps = std::make_shared<QList<Stamp>>();
        auto lock = std::make_shared<QMutex>();
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        WinSpeakerCaptureService service;
        BlockLog got(&service);
        connect(
            &service, &WinSpeakerCaptureService::sg_dataComing, &service,
            [stamps, lock, clock](const QByteArray &data, quint64, bool) {
                QMutexLocker locker(lock.get());
                stamps->append(Stamp{clock->elapsed(), data.size()});
            },
            Qt::DirectConnection);
        bool enough = false;
        const int status = capture(service, [&] {
            enough = QTest::qWaitFor([&] {
                QMutexLocker locker(lock.get());
                return stamps->size() >= 12 && stamps->last().at - stamps->first().at >= 400;
            }, 60000);
        });
        QVERIFY(m_daemon->suspendSink(kFloatSink, false));
        QCOMPARE(status, 0);
        QVERIFY(enough);
        QVERIFY(!got.blocks.isEmpty());
        for (const Block &b : got.blocks) {
            QVERIFY(b.vacuum);
            QVERIFY(PcmMeasure::allZero(b.data));
        }
        QMutexLocker locker(lock.get());
        QVERIFY2(stamps->size() >= 12, qPrintable(QString::number(stamps->size())));
        // A block holds the time since the block before it, in whole milliseconds.
        qint64 after = 0;
        for (int i = 1; i < stamps->size(); ++i) {
            const Stamp &s = stamps->at(i);
            QVERIFY2(s.bytes % WinSpeakerCaptureService::BytesPerMs == 0, qPrintable(QString::number(s.bytes)));
            QVERIFY2(s.bytes > WinSpeakerCaptureService::GapMs * WinSpeakerCaptureService::BytesPerMs,
                     qPrintable(QString::number(s.bytes)));
            after += s.bytes;
        }
        const qint64 span = stamps->last().at - stamps->first().at;
        const qint64 ms = after / WinSpeakerCaptureService::BytesPerMs;
        QVERIFY2(qAbs(ms - span) <= 100 + stamps->size(),
                 qPrintable(QStringLiteral("%1 ms of silence in %2 ms").arg(ms).arg(span)));
    }

    void theSilenceMarkLooksAtTheRawBytes_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("square"); // a 1 kHz square wave of +value and -value
        QTest::addColumn<bool>("silent");

        // 16-bit samples as the sink holds them, two bytes each.
        QTest::newRow("1: bytes 01 00") << 1 << false << true;
        QTest::newRow("-1 and 1: bytes FF FF and 01 00") << 1 << true << true;
        QTest::newRow("-2 and 2: bytes FE FF and 02 00") << 2 << true << false;
        QTest::newRow("255: bytes FF 00") << 255 << false << true;
        QTest::newRow("257: bytes 01 01, loud enough after resampling") << 257 << false << true;
        QTest::newRow("2: byte 02") << 2 << false << false;
        QTest::newRow("258: bytes 02 01") << 258 << false << false;
    }
    void theSilenceMarkLooksAtTheRawBytes()
    {
        QFETCH(int, value);
        QFETCH(bool, square);
        QFETCH(bool, silent);
        QVERIFY(useSink(kIntSink));
        WinSpeakerCaptureService service;
        BlockLog got(&service);
        TonePlayer player;
        const QByteArray samples = square ? TonePlayer::squareInt16(qint16(value), 1000, 48000, 2, 600)
                                               : TonePlayer::constantInt16(qint16(value), 48000, 2, 600);
        QCOMPARE(capture(service, [&] { QVERIFY(play(player, samples, TonePlayer::Int16, 48000, 2)); }), 0);

        // The blocks that carry the sound (after resampling, not all zeros).
        QList<Block> sound;
        for (const Block &b : got.blocks)
            if (!PcmMeasure::allZero(b.data))
                sound << b;
        QVERIFY(sound.size() > 10);
        // The blocks at the edges of the sound may be raw silence carrying the resampler's tail.
        const QList<Block> inner = sound.mid(1, sound.size() - 3);
        int marked = 0;
        for (const Block &b : silent ? sound : inner)
            marked += b.vacuum ? 1 : 0;
        if (silent)
            QCOMPARE(marked, sound.size());
        else
            QCOMPARE(marked, 0);
        if (value == 257)
            QVERIFY2(PcmMeasure::peak(BlockLog::joined(sound, true)) >= 250, "the marked blocks carry the sound");
    }

    void aSuspendedSinkGivesFillerBlocksOfElapsedTimesThirtyTwoZeros()
    {
        WinSpeakerCaptureService service;
        BlockLog got(&service);
        // Stamped on the capture thread as each block is emitted, as in the silence case: a
        // thread held up under load moves no block out of the window it belongs to.
        struct Stamp
        {
            qint64 at;
            QByteArray data;
            bool vacuum;
        };
        auto stamps = std::make_shared<QList<Stamp>>();
        auto lock = std::make_shared<QMutex>();
        connect(
            &service, &WinSpeakerCaptureService::sg_dataComing, &service,
            [stamps, lock, &got](const QByteArray &data, quint64, bool vacuum) {
                QMutexLocker locker(lock.get());
                stamps->append(Stamp{got.now(), data, vacuum});
            },
            Qt::DirectConnection);
        qint64 from = 0;
        qint64 to = 0;
        QCOMPARE(capture(service,
                         [&] {
                             QTest::qWait(200);
                             QVERIFY(m_daemon->suspendSink(kFloatSink, true));
                             // What was on its way before the suspension has arrived by then.
                             QTest::qWait(150);
                             from = got.now();
                             QTest::qWait(600);
                             to = got.now();
                             QVERIFY(m_daemon->suspendSink(kFloatSink, false));
                         }),
                 0);
        QMutexLocker locker(lock.get());
        QList<Stamp> gap;
        for (const Stamp &s : qAsConst(*stamps))
            if (s.at >= from && s.at <= to)
                gap << s;
        QVERIFY(gap.size() > 5);
        int bytes = 0;
        for (int i = 0; i < gap.size(); ++i) {
            const Stamp &b = gap.at(i);
            QVERIFY(b.vacuum);
            QVERIFY(PcmMeasure::allZero(b.data));
            // Whole milliseconds, more than 14 of them.
            QCOMPARE(b.data.size() % 32, 0);
            QVERIFY2(b.data.size() >= 15 * 32, qPrintable(QString::number(b.data.size())));
            // A block holds the time since the block before it.
            if (i > 0)
                bytes += b.data.size();
        }
        const qint64 ms = gap.last().at - gap.first().at;
        QVERIFY2(ms >= 400, qPrintable(QString::number(ms)));
        QVERIFY2(qAbs(bytes / 32 - ms) <= 60, qPrintable(QStringLiteral("%1 bytes in %2 ms").arg(bytes).arg(ms)));
    }

    void aHeldUpCaptureFillsAtMostOneSecondInOneBlock()
    {
        WinSpeakerCaptureService service;
        BlockLog got(&service);
        // Once armed, the next filler block holds the capture thread up as a sleep of the
        // machine would: the gap after it is far longer than any in normal running.
        std::atomic<bool> armed{false};
        std::atomic<bool> held{false};
        connect(&service, &WinSpeakerCaptureService::sg_dataComing, this,
                [&](const QByteArray &, quint64, bool) {
                    if (armed && !held.exchange(true))
                        QThread::msleep(2500);
                },
                Qt::DirectConnection);
        LogCapture log;
        QCOMPARE(capture(service,
                         [&] {
                             QTest::qWait(200);
                             QVERIFY(m_daemon->suspendSink(kFloatSink, true));
                             QTest::qWait(150);
                             armed = true;
                             QTRY_VERIFY(held);
                             QTest::qWait(2800);
                             QVERIFY(m_daemon->suspendSink(kFloatSink, false));
                         }),
                 0);
        int longest = 0;
        for (const Block &b : got.blocks) {
            longest = qMax(longest, b.data.size());
            if (b.data.size() > 4096)
                QVERIFY(b.vacuum && PcmMeasure::allZero(b.data));
        }
        QCOMPARE(longest, WinSpeakerCaptureService::MaxFillerMs * WinSpeakerCaptureService::BytesPerMs);
        QVERIFY(log.contains(QStringLiteral("filled with 1000 ms")));
    }

    void packetsLongerThan128MsAreNotCutShort()
    {
        // Every libpulse stream takes its latency, and so its fragment size, from here.
        qputenv("PULSE_LATENCY_MSEC", "250");
        WinSpeakerCaptureService service;
        BlockLog got(&service);
        TonePlayer player;
        const int status = capture(service, [&] {
            QVERIFY(play(player, afterALead(TonePlayer::sineFloat(1000, 0.5, 48000, 2, 1500)), TonePlayer::Float32, 48000,
                         2));
            QTest::qWait(600);
        });
        qunsetenv("PULSE_LATENCY_MSEC");
        QCOMPARE(status, 0);
        int longest = 0;
        for (const Block &b : got.blocks)
            longest = qMax(longest, b.data.size());
        QVERIFY2(longest > 4096, qPrintable(QString::number(longest)));
        // The tone's samples wherever its first and last packets begin and end: with packets
        // this long, those carry much of the lead or of the silence after it.
        const QByteArray tone = PcmMeasure::withoutZeroRuns(BlockLog::joined(got.blocks), 160);
        QVERIFY2(tone.size() > 44000 && tone.size() < 50000, qPrintable(QString::number(tone.size())));
        const double hz = PcmMeasure::frequency(middle(tone), 16000);
        QVERIFY2(qAbs(hz - 1000) < 3, qPrintable(QString::number(hz)));
    }

    void withoutAPlaybackDeviceStartFailsAndNothingIsEmitted_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("no sound server") << false;
        QTest::newRow("a server without sinks") << true;
    }
    void withoutAPlaybackDeviceStartFailsAndNothingIsEmitted()
    {
        QFETCH(bool, server);
        const QByteArray address = qgetenv("PULSE_SERVER");
        QList<int> removed;
        if (server) {
            QString modules;
            QVERIFY(m_daemon->pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &modules));
            for (const QString &line : modules.split(QLatin1Char('\n')))
                if (line.contains(QLatin1String("module-null-sink")))
                    removed << line.section(QLatin1Char('\t'), 0, 0).toInt();
            QVERIFY(!removed.isEmpty());
            for (int module : removed)
                QVERIFY(m_daemon->removeModule(module));
        } else {
            qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-server");
        }
        LogCapture log;
        WinSpeakerCaptureService service;
        BlockLog got(&service);
        const int status = capture(service, [&] { QTest::qWait(200); });
        qputenv("PULSE_SERVER", address);
        if (server)
            addSinks();
        QVERIFY(status < 0);
        QVERIFY2(log.contains(QStringLiteral("err hr = 0x") + hexStatus(status)), qPrintable(log.messages().join('\n')));
        QVERIFY(log.contains(QStringLiteral("stop completed")));
        QVERIFY(!log.contains(QStringLiteral("start completed")));
        QVERIFY(!service.isRunning());
        QVERIFY(got.blocks.isEmpty());
    }

    void stopEndsTheThreadAndASecondStopChangesNothing()
    {
        LogCapture log;
        WinSpeakerCaptureService service;
        BlockLog got(&service);
        QCOMPARE(service.start(), 0);
        QVERIFY(service.isRunning());
        QTest::qWait(100);
        service.stop();
        QVERIFY(!service.isRunning());
        QVERIFY(log.contains(QStringLiteral("Finish audio/video recording")));
        QVERIFY(log.contains(QStringLiteral("win spk capture stop")));
        QCoreApplication::processEvents();
        const int delivered = got.blocks.size();
        QVERIFY(delivered > 0);
        service.stop();
        QTest::qWait(100);
        QCOMPARE(got.blocks.size(), delivered);
        QCOMPARE(log.messages().filter(QStringLiteral("win spk capture stop")).size(), 1);

        // A new start makes new objects and delivers again.
        QCOMPARE(service.start(), 0);
        QTRY_VERIFY(got.blocks.size() > delivered);
        service.stop();
        QVERIFY(!service.isRunning());
    }

    void aCallWithoutTheLinkRecordsThePcSideAndCancelsItsEcho_data()
    {
        QTest::addColumn<bool>("played");
        QTest::addColumn<double>("mostKept"); // of the microphone level in the last second
        QTest::addColumn<double>("leastKept");
        // The microphone hears the tone the PC plays: the echo canceller takes it out.
        QTest::newRow("the PC plays the tone") << true << 0.3 << 0.0;
        QTest::newRow("the PC plays nothing") << false << 1.2 << 0.7;
    }
    void aCallWithoutTheLinkRecordsThePcSideAndCancelsItsEcho()
    {
        QFETCH(bool, played);
        QFETCH(double, mostKept);
        QFETCH(double, leastKept);
        RecordingFixture fixture;
        RecordManager &manager = fixture.manager();
        fixture.model().setStatus(E::OPENED);
        fixture.model().setRecordStatus(E::RS_CALL, false);
        QElapsedTimer recording;
        recording.start();
        manager.start(0);
        QVERIFY(manager.isRecording());
        const QString micName = manager.micFileName();
        const QString speakerName = manager.speakerFileName();
        TonePlayer player;
        if (played)
            QVERIFY(player.play(TonePlayer::sineFloat(1000, 0.3, 48000, 2, 4500), TonePlayer::Float32, 48000, 2));
        QTRY_VERIFY_WITH_TIMEOUT(RecordingFixture::fileBytes(speakerName).size() > 3200, 5000);

        // Three seconds of the dongle's microphone, at the pace the dongle sends it.
        const QList<QByteArray> frames = ToneFrames::encode(150, 1000, 8000);
        QElapsedTimer pace;
        pace.start();
        for (int i = 0; i < frames.size(); ++i) {
            fixture.feed(true, {frames.at(i)});
            const qint64 due = (i + 1) * 20;
            while (pace.elapsed() < due)
                QTest::qWait(int(qMax<qint64>(1, due - pace.elapsed())));
        }
        QTest::qWait(200);
        manager.Stop(false);
        const qint64 ms = recording.elapsed();
        player.wait();

        const QByteArray speaker = RecordingFixture::fileBytes(speakerName);
        // Real time, and a little more where a packet came late and its gap was filled already.
        QVERIFY2(speaker.size() > (ms - 400) * 32 && speaker.size() <= ms * 32 * 11 / 10,
                 qPrintable(QStringLiteral("%1 bytes in %2 ms").arg(speaker.size()).arg(ms)));
        if (played) {
            const QByteArray tone = PcmMeasure::withoutZeroRuns(speaker.mid(64000, 32000), 160);
            QVERIFY2(qAbs(PcmMeasure::frequency(tone, 16000) - 1000) < 3, qPrintable(QString::number(PcmMeasure::frequency(tone, 16000))));
            QVERIFY2(qAbs(PcmMeasure::rms(tone) / (0.3 * 32767 / std::sqrt(2.0)) - 1) < 0.05, qPrintable(QString::number(PcmMeasure::rms(tone))));
        } else {
            QVERIFY(PcmMeasure::allZero(speaker));
        }

        const QByteArray raw = ToneFrames::decode(frames);
        const QByteArray mic = RecordingFixture::fileBytes(micName);
        QCOMPARE(mic.size(), raw.size());
        const double kept = PcmMeasure::rms(mic.mid(64000)) / PcmMeasure::rms(raw.mid(64000));
        QVERIFY2(kept <= mostKept && kept >= leastKept, qPrintable(QString::number(kept)));
    }

    void aCallWithoutAServerGoesOnWithoutThePcSide()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(TestEnvironment::root()) + "/no-server");
        LogCapture log;
        RecordingFixture fixture;
        RecordManager &manager = fixture.manager();
        int speakerBlocks = 0;
        connect(&manager, &RecordManager::recordAudio, this, [&](bool mic, const QByteArray &) { speakerBlocks += mic ? 0 : 1; });
        fixture.model().setStatus(E::OPENED);
        fixture.model().setRecordStatus(E::RS_CALL, false);
        manager.start(0);
        qputenv("PULSE_SERVER", server);
        QVERIFY(manager.isRecording());
        QVERIFY(log.contains(QStringLiteral("err hr = 0x")));
        const QString micName = manager.micFileName();
        const QString speakerName = manager.speakerFileName();
        const QList<QByteArray> frames = ToneFrames::encode(20, 440, 8000);
        fixture.feed(true, frames);
        // Without playback the microphone passes untreated once enough of it waits.
        QTRY_VERIFY_WITH_TIMEOUT(RecordingFixture::fileBytes(micName).size() >= 9600, 5000);
        QTest::qWait(100);
        QVERIFY(manager.isRecording());
        QCOMPARE(speakerBlocks, 0);
        QCOMPARE(RecordingFixture::fileBytes(speakerName).size(), 0);
        manager.Stop(false);
        QCOMPARE(RecordingFixture::fileBytes(micName), ToneFrames::decode(frames));
    }
};

NERBO_TEST_MAIN(TestSpeakerCapture)
#include "tst_speakercapture.moc"
