/*
 * Checks vorx_ffmpeg, which turns PCM of many formats into 16 kHz 16-bit mono, by feeding it
 * generated sines. config describes a format, sine renders a tone in it through putSample, and
 * convert pushes the bytes through startResample in packets and joins the results. The tests then
 * measure frequency and level, or compare two conversions byte for byte. A resampler must be given
 * its formats with setResampleConfig first, and it keeps state between calls, so each comparison
 * uses a new instance for each run.
 */
#include "platform/audio/vorx_ffmpeg.h"

#include "support/TestMain.h"
#include "support/pulse/PcmMeasure.h"

#include <QtEndian>

#include <cmath>

// Lets the struct be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(VorxResampleConfig)

namespace {

VorxResampleConfig config(int rate, int bits, int channels, bool isFloat)
{
    VorxResampleConfig c;
    c.sampleRate = rate;
    c.bitsPerSample = bits;
    c.channels = channels;
    c.isFloat = isFloat ? 1 : 0;
    c.channelMask = channels == 2 ? 0x3 : 0;
    return c;
}

// This format takes 32 bytes per millisecond, so one second is 32000 bytes; the sizes and offsets
// in the tests rest on that.
const VorxResampleConfig kOutput = config(16000, 16, 1, false);

// Writes one sample at p, little-endian, for v from -1 to 1. A float format that is not 32 bits
// wide is written as a 64-bit double, so p needs room for eight bytes there.
void putSample(char *p, double v, const VorxResampleConfig &c)
{
    if (c.isFloat && c.bitsPerSample == 32) {
        qToLittleEndian<float>(float(v), p);
    } else if (c.isFloat) {
        qToLittleEndian<double>(v, p);
    } else if (c.bitsPerSample == 8) {
        *reinterpret_cast<uchar *>(p) = uchar(qBound(0, int(std::lround(128 + v * 127)), 255));
    } else if (c.bitsPerSample == 16) {
        qToLittleEndian<qint16>(qint16(std::lround(v * 32767)), p);
    } else if (c.bitsPerSample == 24) {
        // Stored as three bytes, lowest first: 0.5 becomes 4194304, or 0x400000, and is written as
        // 00 00 40.
        const qint32 s = qint32(std::lround(v * 8388607));
        p[0] = char(s & 0xff);
        p[1] = char((s >> 8) & 0xff);
        p[2] = char((s >> 16) & 0xff);
    } else {
        qToLittleEndian<qint32>(qint32(std::llround(v * 2147483647.0)), p);
    }
}

// ms of a sine per channel: channel c carries gains[c] times the tone.
QByteArray sine(const VorxResampleConfig &c, double hz, double amplitude, int ms, const QList<double> &gains = {})
{
    const int frames = int(qint64(c.sampleRate) * ms / 1000);
    const int bytes = c.bitsPerSample / 8;
    QByteArray out(frames * c.channels * bytes, '\0');
    char *p = out.data();
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * M_PI * hz * i / c.sampleRate);
        // p moves on by one sample per channel, which interleaves them. Channels without an entry
        // in gains get the full tone.
        for (int ch = 0; ch < c.channels; ++ch, p += bytes)
            putSample(p, v * (ch < gains.size() ? gains.at(ch) : 1.0), c);
    }
    return out;
}

// Converts input in packets of packetMs, each with room for its whole output.
QByteArray convert(vorx_ffmpeg &resampler, const VorxResampleConfig &in, const QByteArray &input, int packetMs)
{
    const int frameBytes = in.bitsPerSample / 8 * in.channels;
    // The frame count is cut to a whole number before it is multiplied, so a packet never splits a
    // frame. It must be at least one frame, or the loop would not advance.
    const int packet = int(qint64(in.sampleRate) * packetMs / 1000) * frameBytes;
    QByteArray output;
    for (int at = 0; at < input.size(); at += packet) {
        QByteArray chunk = input.mid(at, packet);
        // 480 frames at 48 kHz become 160 samples, or 320 bytes; the extra 1024 leave room for
        // output held back from earlier packets.
        QByteArray out(chunk.size() / frameBytes * 16000 / in.sampleRate * 2 + 1024, '\0');
        int outLen = out.size();
        // outLen carries the room in and the bytes written out. A failure discards what was
        // collected and returns an empty array.
        if (resampler.startResample(reinterpret_cast<uchar *>(chunk.data()), chunk.size(), out.data(), &outLen) != 0)
            return QByteArray();
        output += out.left(outLen);
    }
    return output;
}

} // namespace

class TestVorxFfmpeg : public QObject
{
    Q_OBJECT
private slots:
    void aToneKeepsItsFrequencyAndLevel_data()
    {
        QTest::addColumn<VorxResampleConfig>("in");
        QTest::newRow("48 kHz float stereo") << config(48000, 32, 2, true);
        QTest::newRow("44.1 kHz 16-bit mono") << config(44100, 16, 1, false);
        QTest::newRow("48 kHz 24-bit stereo") << config(48000, 24, 2, false);
        QTest::newRow("96 kHz 32-bit six channels") << config(96000, 32, 6, false);
        // 10 ms would be 220.5 frames, so convert sends 100 packets of 220 and a last one of 50.
        QTest::newRow("22.05 kHz 8-bit unsigned mono") << config(22050, 8, 1, false);
        QTest::newRow("32 kHz double stereo") << config(32000, 64, 2, true);
        QTest::newRow("16 kHz 16-bit mono, rate unchanged") << config(16000, 16, 1, false);
    }
    void aToneKeepsItsFrequencyAndLevel()
    {
        QFETCH(VorxResampleConfig, in);
        vorx_ffmpeg resampler;
        QCOMPARE(resampler.setResampleConfig(in, kOutput), 0);
        const QByteArray out = convert(resampler, in, sine(in, 1000, 0.5, 1000), 10);
        // The filter holds a few milliseconds back; nothing else is lost.
        QVERIFY2(out.size() > 30000 && out.size() <= 32000, qPrintable(QString::number(out.size())));
        // Skips the first 100 ms, where the filter starts up, and takes 800 ms. This ends at byte
        // 28800, within the 30000 checked above.
        const QByteArray steady = out.mid(3200, 25600);
        QVERIFY2(qAbs(PcmMeasure::frequency(steady, 16000) - 1000) < 2,
                 qPrintable(QString::number(PcmMeasure::frequency(steady, 16000))));
        // The RMS of a sine is its peak divided by the square root of 2, here about 11585.
        const double expected = 0.5 * 32767 / std::sqrt(2.0);
        // At half amplitude an 8-bit sine spans only about 64 steps each way, so rounding gets a
        // wider margin.
        const double tolerance = in.bitsPerSample == 8 ? 0.05 : 0.02;
        QVERIFY2(qAbs(PcmMeasure::rms(steady) / expected - 1) < tolerance, qPrintable(QString::number(PcmMeasure::rms(steady))));
    }

    void channelsAreAveragedBeforeResampling_data()
    {
        QTest::addColumn<QList<double>>("gains");
        QTest::addColumn<double>("level"); // of the mono output, relative to one full channel
        QTest::newRow("both channels alike") << QList<double>{1, 1} << 1.0;
        // (1 + 0) / 2 = 0.5: the channels are averaged, not summed, so two full channels cannot
        // overflow the mono output.
        QTest::newRow("left only") << QList<double>{1, 0} << 0.5;
        QTest::newRow("channels in opposite phase cancel") << QList<double>{1, -1} << 0.0;
    }
    void channelsAreAveragedBeforeResampling()
    {
        QFETCH(QList<double>, gains);
        QFETCH(double, level);
        const VorxResampleConfig in = config(48000, 32, 2, true);
        vorx_ffmpeg resampler;
        QCOMPARE(resampler.setResampleConfig(in, kOutput), 0);
        const QByteArray steady = convert(resampler, in, sine(in, 1000, 0.5, 500, gains), 10).mid(3200, 9600);
        const double full = 0.5 * 32767 / std::sqrt(2.0);
        // The margin is absolute, about 234, because the cancelled case expects a level of 0 and
        // has nothing to be relative to.
        QVERIFY2(qAbs(PcmMeasure::rms(steady) - level * full) < 0.02 * full + 2,
                 qPrintable(QString::number(PcmMeasure::rms(steady))));
    }

    void packetsConvertAsOneStream_data()
    {
        QTest::addColumn<int>("packetMs");
        QTest::newRow("10 ms packets") << 10;
        QTest::newRow("7 ms packets") << 7;
        QTest::newRow("200 ms packets, longer than 128 ms") << 200;
    }
    void packetsConvertAsOneStream()
    {
        QFETCH(int, packetMs);
        const VorxResampleConfig in = config(48000, 32, 2, true);
        const QByteArray input = sine(in, 1000, 0.5, 1000);
        vorx_ffmpeg whole;
        QCOMPARE(whole.setResampleConfig(in, kOutput), 0);
        // The whole second goes in as a single packet and serves as the reference.
        const QByteArray once = convert(whole, in, input, 1000);
        vorx_ffmpeg packets;
        QCOMPARE(packets.setResampleConfig(in, kOutput), 0);
        const QByteArray pieces = convert(packets, in, input, packetMs);
        // A resampler started afresh per packet would break the tone at every seam.
        const int common = qMin(once.size(), pieces.size());
        QVERIFY(common > 30000);
        // Only the shared length is compared, since the two runs may hold back different amounts
        // at the end. Within it each byte must match.
        QCOMPARE(pieces.left(common), once.left(common));
    }

    void eachTenMillisecondPacketGivesItsOutputAtOnce_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("48 kHz") << 48000;
        QTest::newRow("44.1 kHz") << 44100;
    }
    void eachTenMillisecondPacketGivesItsOutputAtOnce()
    {
        QFETCH(int, rate);
        const VorxResampleConfig in = config(rate, 32, 2, true);
        QByteArray input = sine(in, 1000, 0.5, 1000);
        vorx_ffmpeg resampler;
        QCOMPARE(resampler.setResampleConfig(in, kOutput), 0);
        // A frame is 8 bytes, two channels of 4-byte floats: 480 frames make 3840 bytes, 441 make
        // 3528. A hundred packets use up the second of input exactly.
        const int packet = rate / 100 * 8;
        int total = 0;
        int empty = 0; // packets in a row that gave nothing
        for (int p = 0; p < 100; ++p) {
            QByteArray out(4096, '\0');
            int outLen = out.size();
            QCOMPARE(resampler.startResample(reinterpret_cast<uchar *>(input.data()) + p * packet, packet, out.data(), &outLen), 0);
            total += outLen;
            // Past the filter's start the blocks keep pace with the packets: a packet's
            // output waits for the next one at most.
            empty = outLen > 0 ? 0 : empty + 1;
            // Packets 0 and 1 may both be empty, but then packet 2 must give output. 640 bytes are
            // 20 ms, the output of two packets.
            if (p >= 2)
                QVERIFY2(empty < 2 && outLen <= 640, qPrintable(QStringLiteral("packet %1 gave %2").arg(p).arg(outLen)));
        }
        // At most 15 ms of output held back.
        QVERIFY2(total >= 32000 - 15 * 32, qPrintable(QString::number(total)));
    }

    void inputBeyondTheOutputAreaIsKeptForTheNextCall()
    {
        const VorxResampleConfig in = config(48000, 32, 2, true);
        QByteArray input = sine(in, 1000, 0.5, 300);
        vorx_ffmpeg reference;
        QCOMPARE(reference.setResampleConfig(in, kOutput), 0);
        const QByteArray whole = convert(reference, in, input, 300);

        vorx_ffmpeg resampler;
        QCOMPARE(resampler.setResampleConfig(in, kOutput), 0);
        // 4096 bytes hold 128 ms of output, less than half of what the 300 ms of input yield.
        QByteArray out(4096, '\0');
        int outLen = out.size();
        QCOMPARE(resampler.startResample(reinterpret_cast<uchar *>(input.data()), input.size(), out.data(), &outLen), 0);
        QVERIFY(outLen > 0 && outLen <= 4096);
        QByteArray collected = out.left(outLen);
        // A null input of length 0 only fetches what is waiting. The limit of 10 rounds ends the
        // loop if nothing more comes; about two are needed for the 9600 bytes.
        for (int round = 0; round < 10 && collected.size() < whole.size(); ++round) {
            // The previous call replaced outLen with the bytes it wrote, so the room has to be set
            // again.
            outLen = out.size();
            QCOMPARE(resampler.startResample(nullptr, 0, out.data(), &outLen), 0);
            collected += out.left(outLen);
        }
        // Equality shows that no output was lost, repeated or changed at the call boundaries.
        QCOMPARE(collected, whole);
    }

    void unusableFormatsAreRefused_data()
    {
        QTest::addColumn<VorxResampleConfig>("in");
        QTest::addColumn<VorxResampleConfig>("out");
        QTest::newRow("12-bit input") << config(48000, 12, 2, false) << kOutput;
        QTest::newRow("16-bit float input") << config(48000, 16, 2, true) << kOutput;
        QTest::newRow("no channels") << config(48000, 16, 0, false) << kOutput;
        QTest::newRow("no rate") << config(0, 16, 1, false) << kOutput;
        // From here the input is usable and the output format is the reason for refusal.
        QTest::newRow("stereo output") << config(48000, 16, 2, false) << config(16000, 16, 2, false);
        QTest::newRow("float output") << config(48000, 16, 2, false) << config(16000, 32, 1, true);
    }
    void unusableFormatsAreRefused()
    {
        QFETCH(VorxResampleConfig, in);
        QFETCH(VorxResampleConfig, out);
        vorx_ffmpeg resampler;
        QVERIFY(resampler.setResampleConfig(in, out) < 0);
        QByteArray input(960, '\x10');
        QByteArray output(4096, '\0');
        int outLen = output.size();
        // After a refused setup conversion must fail too and set outLen from 4096 to 0, so a
        // caller that appends outLen bytes adds nothing.
        QVERIFY(resampler.startResample(reinterpret_cast<uchar *>(input.data()), input.size(), output.data(), &outLen) < 0);
        QCOMPARE(outLen, 0);
    }
};

NERBO_TEST_MAIN(TestVorxFfmpeg)
#include "tst_vorx_ffmpeg.moc"
