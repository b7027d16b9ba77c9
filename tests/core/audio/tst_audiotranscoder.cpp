/*
 * Checks the three blocking conversions of the transcoder, PCM to MP3, WAV to MP3 and MP3 to WAV,
 * by result code, by content and by the files left in the folder. Input is a computed sine tone;
 * output is judged by decoding it and measuring how much of the tone survived, since lossy coding
 * rules out comparing bytes. Several table-driven cases go through run(), which picks the
 * conversion by name. Results follow one scheme: 2 for a target that holds data, 1 for a target
 * that was there but empty, 0 for a conversion that failed or was stopped.
 */
#include "core/audio/AudioTranscoder.h"
#include "support/TestFiles.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFuture>
#include <QtConcurrent>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The rate checkedWav() demands of decoded files. The PCM sources are made at the same rate, so
// sizes before and after can be compared directly.
constexpr int kRate = 16000;
// Shared by tone() and toneShare(): the measurement looks at this one frequency, so both have to
// use the same.
constexpr double kTone = 440.0;

// A sine tone as interleaved 16-bit samples, the same on every channel.
QByteArray tone(int sampleRate, int channels, double seconds)
{
    // Two seconds at 16000 Hz give 32000 frames, each with one sample per channel; a fraction of a
    // frame is cut off.
    const int frames = int(sampleRate * seconds);
    QByteArray pcm(frames * channels * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    // The angle comes from the frame number i, not from the position in the buffer; otherwise the
    // pitch of a stereo file would be doubled.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            *out++ = qint16(std::lround(12000.0 * std::sin(2.0 * M_PI * kTone * i / sampleRate)));
    return pcm;
}

// Reads an unsigned little-endian number, the counterpart of put() in wavFile(): the bytes 80 3E
// 00 00 give 0x3E80, which is 16000. The caller has to make sure that offset + bytes lies within
// b.
quint32 le(const QByteArray &b, int offset, int bytes)
{
    quint32 v = 0;
    // Goes through unsigned char, because a plain char of 0x80 may be negative and would fill the
    // upper bytes with ones.
    for (int i = 0; i < bytes; ++i)
        v |= quint32(static_cast<unsigned char>(b.at(offset + i))) << (8 * i);
    return v;
}

// Builds a WAV of 16-bit PCM with the plain 44-byte header by hand, so the WAV input does not
// depend on the transcoder under test. put() sends the lowest byte first, as the format wants its
// numbers.
QByteArray wavFile(int sampleRate, int channels, const QByteArray &pcm)
{
    QByteArray h;
    const auto put = [&h](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h += char((v >> (8 * i)) & 0xff);
    };
    h += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: with 64000 bytes of samples it is 44
    // + 64000 - 8 = 64036.
    put(quint32(36 + pcm.size()), 4);
    h += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(quint32(channels), 2);
    put(quint32(sampleRate), 4);
    // Bytes per second, followed by bytes per frame: 44100 Hz stereo gives 176400 and 4.
    put(quint32(sampleRate * channels * 2), 4);
    put(quint32(channels * 2), 2);
    put(16, 2);
    h += "data";
    put(quint32(pcm.size()), 4);
    return h + pcm;
}

// Share of the signal's energy at the test tone (1 for a pure tone, 0 for none).
double toneShare(const QByteArray &pcm, int sampleRate)
{
    // The samples are taken as one channel; interleaved stereo would be measured at the wrong
    // frequency.
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const int n = pcm.size() / 2;
    const double w = 2.0 * M_PI * kTone / sampleRate;
    double re = 0;
    double im = 0;
    double energy = 0;
    // Correlates with both a cosine and a sine, so a phase shift added by the encoder does not
    // change the share.
    for (int i = 0; i < n; ++i) {
        re += s[i] * std::cos(w * i);
        im += s[i] * std::sin(w * i);
        energy += double(s[i]) * s[i];
    }
    // For a sine of peak A, re and im together give (A * n / 2) squared and the energy is A * A *
    // n / 2, so the quotient is 1. Silence and empty input have no energy and give 0 instead of a
    // division by zero.
    return energy > 0 ? (re * re + im * im) / (n / 2.0 * energy) : 0;
}

// Root of the mean square, a loudness that does not depend on the length: the 12000 peak of tone()
// gives about 8485. Empty input gives 0.
double rms(const QByteArray &pcm)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const int n = pcm.size() / 2;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return n > 0 ? std::sqrt(sum / n) : 0;
}

// Accepts an ID3 tag or a frame sync, which is eleven set bits: 0xFF and the top three of the next
// byte, as in 0xFB & 0xE0 == 0xE0. The size test comes first because at() must not read past the
// end.
bool isMp3(const QByteArray &bytes)
{
    return bytes.size() > 4
           && (bytes.startsWith("ID3")
               || (uchar(bytes.at(0)) == 0xFF && (uchar(bytes.at(1)) & 0xE0) == 0xE0));
}

} // namespace

class TestAudioTranscoder : public QObject
{
    Q_OBJECT
private:
    QString m_dir;
    QByteArray m_pcm;

    QString path(const QString &name) const { return m_dir + QLatin1Char('/') + name; }

    // Temporary files of conversions onto target still in the folder.
    QStringList partsOf(const QString &target) const
    {
        // The pattern wants something between the target's name and .part: round.mp3.x.part
        // matches, round.mp3.part does not. resultCodes() relies on that difference.
        return QDir(m_dir).entryList({QFileInfo(target).fileName() + QStringLiteral(".*.part")},
                                     QDir::Files | QDir::Hidden);
    }

    // A kind other than the first two runs mp3ToWav, so a misspelt name in a table is not reported
    // as such. Without a progress argument an empty function is passed on.
    quint16 run(const QString &kind, const QString &source, const QString &target,
                const AudioTranscoder::Progress &progress = {})
    {
        AudioTranscoder *t = AudioTranscoder::instance();
        if (kind == QLatin1String("pcmToMp3"))
            return t->pcmToMp3(source, target, progress);
        if (kind == QLatin1String("wavToMp3"))
            return t->wavToMp3(source, target, progress);
        return t->mp3ToWav(source, target, progress);
    }

    // Checks the header of a WAV file of the program's format and returns its samples.
    QByteArray checkedWav(const QString &wavPath)
    {
        const QByteArray wav = TestFiles::read(wavPath);
        // Keeps the reads below in range as well: the last header field ends at byte 44.
        if (wav.size() <= 44)
            return {};
        // The sizes are compared with the real length of the file, so a header whose sizes were
        // not brought up to date after the samples were written is caught.
        const bool ok = wav.startsWith("RIFF") && le(wav, 4, 4) == quint32(wav.size() - 8)
                        && wav.mid(8, 8) == "WAVEfmt " && le(wav, 16, 4) == 16 && le(wav, 20, 2) == 1
                        && le(wav, 22, 2) == 1 && le(wav, 24, 4) == quint32(kRate)
                        && le(wav, 28, 4) == quint32(kRate * 2) && le(wav, 32, 2) == 2 && le(wav, 34, 2) == 16
                        && wav.mid(36, 4) == "data" && le(wav, 40, 4) == quint32(wav.size() - 44);
        // Empty stands for a bad header as well as for missing samples, so callers need only look
        // at the samples.
        return ok ? wav.mid(44) : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // The Chinese characters and the blank take the conversions through paths outside ASCII.
        m_dir = TestEnvironment::freshFolder(QStringLiteral("录音 audio"));
        m_pcm = tone(kRate, 1, 2.0);
        QVERIFY(TestFiles::write(path(QStringLiteral("source.pcm")), m_pcm));
        QVERIFY(TestFiles::write(path(QStringLiteral("source.wav")), wavFile(kRate, 1, m_pcm)));
        // One byte repeated holds neither a RIFF header nor an MP3 frame sync, so both the WAV and
        // the MP3 reader must turn it down.
        QVERIFY(TestFiles::write(path(QStringLiteral("garbage.bin")), QByteArray(20000, '\x5a')));
        QCOMPARE(AudioTranscoder::instance()->pcmToMp3(path(QStringLiteral("source.pcm")),
                                                       path(QStringLiteral("source.mp3"))),
                 quint16(2));
        // A folder under a file's name is the unusable source for PCM. Raw samples have no header,
        // so garbage bytes would pass as sound there.
        QVERIFY(QDir(path(QStringLiteral("dir.pcm"))).mkpath(QStringLiteral(".")));
    }

    void pcmToMp3ToWavRoundTrip()
    {
        const QString mp3 = path(QStringLiteral("round.mp3"));
        const QString wav = path(QStringLiteral("round.wav"));
        QCOMPARE(AudioTranscoder::instance()->pcmToMp3(path(QStringLiteral("source.pcm")), mp3), quint16(2));
        const QByteArray encoded = TestFiles::read(mp3);
        QVERIFY(isMp3(encoded));
        // A quarter of 64000 bytes is 16000, so two seconds must come out below 64 kbit/s.
        QVERIFY(encoded.size() < m_pcm.size() / 4);
        QVERIFY(partsOf(mp3).isEmpty());

        QCOMPARE(AudioTranscoder::instance()->mp3ToWav(mp3, wav), quint16(2));
        QVERIFY(partsOf(wav).isEmpty());
        const QByteArray samples = checkedWav(wav);
        QVERIFY2(!samples.isEmpty(), "not a 16 kHz mono 16-bit WAV with consistent sizes");
        QCOMPARE(samples.size(), m_pcm.size()); // encoder delay and padding trimmed
        QVERIFY2(toneShare(samples, kRate) > 0.8, qPrintable(QString::number(toneShare(samples, kRate))));
        // The ratio to the source catches a wrong gain, which toneShare() cannot see because it
        // divides by the energy.
        const double level = rms(samples) / rms(m_pcm);
        QVERIFY2(level > 0.8 && level < 1.2, qPrintable(QString::number(level)));
    }

    // WAV input keeps its own format in the MP3; decoding always gives the program's.
    void wavToMp3ToWav_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::newRow("16 kHz mono") << 16000 << 1;
        QTest::newRow("44.1 kHz stereo") << 44100 << 2;
        QTest::newRow("8 kHz mono") << 8000 << 1;
    }

    void wavToMp3ToWav()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        // Rate and channels are in the name, as in w44100x2, so the rows do not find each other's
        // targets complete.
        const QString stem = path(QStringLiteral("w%1x%2").arg(sampleRate).arg(channels));
        QVERIFY(TestFiles::write(stem + QStringLiteral(".wav"), wavFile(sampleRate, channels, tone(sampleRate, channels, 1.0))));
        QCOMPARE(AudioTranscoder::instance()->wavToMp3(stem + QStringLiteral(".wav"), stem + QStringLiteral(".mp3")),
                 quint16(2));
        QVERIFY(isMp3(TestFiles::read(stem + QStringLiteral(".mp3"))));
        QCOMPARE(AudioTranscoder::instance()->mp3ToWav(stem + QStringLiteral(".mp3"), stem + QStringLiteral("-back.wav")),
                 quint16(2));
        const QByteArray samples = checkedWav(stem + QStringLiteral("-back.wav"));
        // One second in the program's format is 32000 bytes. The tolerance of 4608 bytes is 2304
        // samples, or 144 ms; the exact length is asked for only in the round trip at 16 kHz.
        QVERIFY(qAbs(samples.size() - kRate * 2) <= 4 * 1152);
        QVERIFY2(toneShare(samples, kRate) > 0.7, qPrintable(QString::number(toneShare(samples, kRate))));
    }

    void resultCodes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("expected");
        // The lists run in parallel: index i picks a kind, its good source and, from bad, its
        // unusable one.
        const QStringList kinds = {QStringLiteral("pcmToMp3"), QStringLiteral("wavToMp3"), QStringLiteral("mp3ToWav")};
        const QStringList sources = {QStringLiteral("source.pcm"), QStringLiteral("source.wav"),
                                     QStringLiteral("source.mp3")};
        const QStringList bad = {QStringLiteral("dir.pcm"), QStringLiteral("garbage.bin"),
                                 QStringLiteral("garbage.bin")};
        for (int i = 0; i < kinds.size(); ++i) {
            const QByteArray k = kinds.at(i).toLatin1();
            // A target that already has content counts as done: the answer is 2, and resultCodes()
            // checks that the old content stays.
            QTest::newRow((k + ": target holds data").constData()) << kinds.at(i) << sources.at(i) << "full" << 2;
            QTest::newRow((k + ": target empty").constData()) << kinds.at(i) << sources.at(i) << "empty" << 1;
            QTest::newRow((k + ": source missing").constData()) << kinds.at(i) << QStringLiteral("missing") << "none" << 0;
            QTest::newRow((k + ": source unusable").constData()) << kinds.at(i) << bad.at(i) << "none" << 0;
            QTest::newRow((k + ": stale partial file").constData()) << kinds.at(i) << sources.at(i) << "stale part" << 2;
        }
    }

    void resultCodes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QFETCH(QString, situation);
        QFETCH(int, expected);
        // The row's tag goes into the name as a number, because a target left by one row would
        // change the answer of another that met it.
        const QString target = path(QStringLiteral("target-%1.out").arg(QString::number(qHash(QTest::currentDataTag()))));
        const QString stale = target + QStringLiteral(".part");
        // Serves twice: as the content put into the target and as what must still be there after
        // the run.
        const QByteArray before = situation == QLatin1String("full") ? QByteArray("already here") : QByteArray();
        if (situation == QLatin1String("full") || situation == QLatin1String("empty"))
            QVERIFY(TestFiles::write(target, before));
        if (situation == QLatin1String("stale part"))
            QVERIFY(TestFiles::write(stale, QByteArray(100000, '\x01')));

        QCOMPARE(int(run(kind, path(source), target)), expected);
        QVERIFY(partsOf(target).isEmpty());
        // A partial file by another name is another conversion's: left alone.
        QCOMPARE(QFile::exists(stale), situation == QLatin1String("stale part"));
        if (expected == 0) {
            QVERIFY(!QFile::exists(target));
        } else if (situation == QLatin1String("stale part")) {
            const QByteArray out = TestFiles::read(target);
            QVERIFY(kind == QLatin1String("mp3ToWav") ? out.startsWith("RIFF") : isMp3(out));
            // The stale file is longer than the output: a WAV of two seconds has 64044 bytes, so
            // writing over the 100000 in place would leave a tail of 0x01 bytes.
            QVERIFY(!out.contains(QByteArray(64, '\x01')));
        } else {
            QCOMPARE(TestFiles::read(target), before); // left as it was
        }
    }

    // Conversions onto one target at once: each finds the target complete, none fails.
    void sameTargetAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::newRow("pcmToMp3") << "pcmToMp3" << "long.pcm";
        QTest::newRow("mp3ToWav") << "mp3ToWav" << "long.mp3";
    }

    void sameTargetAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        const QByteArray longTone = tone(kRate, 1, 8.0);
        // The first row to run makes both files, so either row also works when run alone.
        if (!QFile::exists(path(QStringLiteral("long.pcm")))) {
            QVERIFY(TestFiles::write(path(QStringLiteral("long.pcm")), longTone));
            QCOMPARE(AudioTranscoder::instance()->pcmToMp3(path(QStringLiteral("long.pcm")),
                                                           path(QStringLiteral("long.mp3"))),
                     quint16(2));
        }
        constexpr int kRuns = 4;
        // A new target for each round, because one that already holds data would be answered with
        // 2 at once and nothing would compete.
        for (int round = 0; round < 3; ++round) {
            const QString target = path(QStringLiteral("shared-%1-%2.out").arg(kind).arg(round));
            // Own threads, not the pool: every conversion starts at the same moment.
            QAtomicInt ready;
            // Each thread writes only its own slot and the slots are read after wait(), so no lock
            // is needed.
            quint16 results[kRuns] = {};
            std::vector<std::unique_ptr<QThread>> threads;
            for (int i = 0; i < kRuns; ++i) {
                // The counter i is captured by value, since the loop changes it while the threads
                // run; the rest lives until they are joined.
                threads.emplace_back(QThread::create([&, i] {
                    // A simple barrier: a thread counts itself in and yields until all four have
                    // done so.
                    ready.fetchAndAddOrdered(1);
                    while (ready.loadAcquire() < kRuns)
                        QThread::yieldCurrentThread();
                    results[i] = run(kind, path(source), target);
                }));
                threads.back()->start();
            }
            // Joined before the first check, because a failing QCOMPARE leaves the function and
            // would destroy threads that still use its locals.
            for (const std::unique_ptr<QThread> &thread : threads)
                thread->wait();
            for (quint16 result : results)
                QCOMPARE(result, quint16(2));
            QVERIFY(partsOf(target).isEmpty());
            if (kind == QLatin1String("mp3ToWav")) {
                QCOMPARE(checkedWav(target).size(), longTone.size());
            } else {
                // An MP3 cannot be compared with the tone directly, so it is decoded and must give
                // back the full 256000 bytes of eight seconds.
                const QString back = target + QStringLiteral(".wav");
                QCOMPARE(AudioTranscoder::instance()->mp3ToWav(target, back), quint16(2));
                QCOMPARE(checkedWav(back).size(), longTone.size());
            }
        }
    }

    // A conversion reports how far it has read its source, piece by piece up to the whole, and
    // stops as soon as the report is answered with false, leaving neither target nor part.
    void aProgressAnsweredFalseStopsTheConversion_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("stopAt"); // the report answered false, 0 for none
        QTest::newRow("PCM to MP3 to the end") << "pcmToMp3" << "progress.pcm" << 0;
        QTest::newRow("PCM to MP3 stopped at once") << "pcmToMp3" << "progress.pcm" << 1;
        QTest::newRow("WAV to MP3 to the end") << "wavToMp3" << "progress.wav" << 0;
        QTest::newRow("WAV to MP3 stopped midway") << "wavToMp3" << "progress.wav" << 3;
        QTest::newRow("MP3 to WAV to the end") << "mp3ToWav" << "progress.mp3" << 0;
        QTest::newRow("MP3 to WAV stopped at once") << "mp3ToWav" << "progress.mp3" << 1;
    }
    void aProgressAnsweredFalseStopsTheConversion()
    {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QFETCH(int, stopAt);
        // Long enough for several pieces of each kind.
        if (!QFileInfo::exists(path(QStringLiteral("progress.mp3")))) {
            // progress.mp3 is made last, so finding it means the other two are there as well.
            const QByteArray pcm = tone(kRate, 1, 20.0);
            QVERIFY(TestFiles::write(path(QStringLiteral("progress.pcm")), pcm));
            QVERIFY(TestFiles::write(path(QStringLiteral("progress.wav")), wavFile(kRate, 1, pcm)));
            QCOMPARE(AudioTranscoder::instance()->pcmToMp3(path(QStringLiteral("progress.pcm")), path(QStringLiteral("progress.mp3"))),
                     quint16(2));
        }
        const QString target = path(QStringLiteral("reported-%1-%2").arg(kind).arg(stopAt))
                               + (kind == QLatin1String("mp3ToWav") ? QStringLiteral(".wav") : QStringLiteral(".mp3"));
        std::vector<std::pair<qint64, qint64>> reports;
        const quint16 result = run(kind, path(source), target, [&](qint64 done, qint64 total) {
            reports.emplace_back(done, total);
            // The report is counted before it is answered: with stopAt 3 the third one gets false.
            // The count is at least 1 here, so stopAt 0 never stops the run.
            return int(reports.size()) != stopAt;
        });
        QVERIFY(!reports.empty());
        const qint64 total = reports.front().second;
        QVERIFY(total > 0);
        for (size_t i = 0; i < reports.size(); ++i) {
            QCOMPARE(reports[i].second, total);
            // The first report must already show something read; later ones may repeat a position
            // but not go back.
            QVERIFY(i ? reports[i].first >= reports[i - 1].first : reports[i].first > 0);
        }
        QVERIFY(partsOf(target).isEmpty());
        if (stopAt == 0) {
            QCOMPARE(result, quint16(2));
            QVERIFY(reports.size() > 2);
            QCOMPARE(reports.back().first, total);
            QVERIFY(QFileInfo::exists(target));
        } else {
            QCOMPARE(result, quint16(0));
            // The report answered with false must be the last: not one more may follow.
            QCOMPARE(int(reports.size()), stopAt);
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    void twoThreadsAtOnce()
    {
        const QString a = path(QStringLiteral("thread-a.mp3"));
        const QString b = path(QStringLiteral("thread-b.wav"));
        QFuture<quint16> first = QtConcurrent::run(
            [&] { return AudioTranscoder::instance()->pcmToMp3(path(QStringLiteral("source.pcm")), a); });
        QFuture<quint16> second = QtConcurrent::run(
            [&] { return AudioTranscoder::instance()->mp3ToWav(path(QStringLiteral("source.mp3")), b); });
        // result() blocks until the conversion is done, while a and b, captured by reference, are
        // still in scope.
        QCOMPARE(first.result(), quint16(2));
        QCOMPARE(second.result(), quint16(2));
        QVERIFY(isMp3(TestFiles::read(a)));
        QVERIFY(!checkedWav(b).isEmpty());
    }
};

NERBO_TEST_MAIN(TestAudioTranscoder)
#include "tst_audiotranscoder.moc"
